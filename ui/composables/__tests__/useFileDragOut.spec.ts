import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, beforeEach, expect, test, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import {
  DRAG_THRESHOLD_PX,
  FILE_DRAG_ENDED_EVENT,
  isDraggingFileOut,
  useFileDragOut,
} from '@/composables/useFileDragOut'
import { invokeCommand } from '@/bridge/client'
import { deferred, fakeBackend, namesOf, type SentCommand } from '@/test/commands'

vi.mock('@/bridge/client', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/bridge/client')>()),
  invokeCommand: vi.fn(),
}))

const PATH = '/memes/跳舞 #1.gif'

const Picture = defineComponent({
  setup() {
    const dragOut = useFileDragOut()
    return () => h('img', { onPointerdown: (event: PointerEvent) => dragOut.onPointerDown(event, PATH) })
  },
})

function pointer(type: string, init: PointerEventInit = {}) {
  return new PointerEvent(type, { bubbles: true, button: 0, buttons: 1, pointerType: 'mouse', ...init })
}

let sent: SentCommand[]
const mounted: ReturnType<typeof mount>[] = []

function press(init: PointerEventInit = {}) {
  const wrapper = mount(Picture, { attachTo: document.body })
  mounted.push(wrapper)
  wrapper.element.dispatchEvent(pointer('pointerdown', { clientX: 100, clientY: 100, ...init }))
  return wrapper
}

function moveTo(x: number, y: number, buttons = 1) {
  window.dispatchEvent(pointer('pointermove', { clientX: x, clientY: y, buttons }))
}

function endDrag() {
  window.dispatchEvent(new CustomEvent(FILE_DRAG_ENDED_EVENT, { detail: null }))
}

beforeEach(() => {
  vi.mocked(invokeCommand).mockReset()
  vi.spyOn(console, 'error').mockImplementation(() => {})
  sent = fakeBackend({ start_file_drag: () => null })
})

afterEach(() => {
  while (mounted.length) mounted.pop()!.unmount()
  endDrag()
})

test('a press that moves past the threshold with the button held asks the host for the drag, once', async () => {
  press()
  moveTo(102, 103) // inside the threshold: still a click
  expect(sent).toEqual([])
  moveTo(100 + DRAG_THRESHOLD_PX, 100)
  moveTo(140, 140) // the host has the drag now: no second request
  await flushPromises()
  expect(sent).toEqual([{ name: 'start_file_drag', args: { filePath: PATH } }])
  expect(isDraggingFileOut.value).toBe(true)
  endDrag()
  expect(isDraggingFileOut.value).toBe(false)
})

test.each([
  ['the button released first', () => window.dispatchEvent(pointer('pointerup', { buttons: 0 }))],
  ['a move without the button', () => moveTo(150, 150, 0)],
  ['the pointer cancelled', () => window.dispatchEvent(pointer('pointercancel'))],
])('no drag after %s', async (_, interrupt) => {
  press()
  interrupt()
  moveTo(150, 150)
  await flushPromises()
  expect(namesOf(sent)).toEqual([])
})

test.each([
  ['the secondary button', { button: 2, buttons: 2 }],
  ['a touch', { pointerType: 'touch' }],
])('%s starts no drag', async (_, init) => {
  press(init)
  moveTo(150, 150)
  await flushPromises()
  expect(namesOf(sent)).toEqual([])
})

test('an unmounted picture stops following the pointer', async () => {
  press()
  mounted.pop()!.unmount()
  moveTo(150, 150)
  await flushPromises()
  expect(namesOf(sent)).toEqual([])
})

test('a drag the host refuses ends at once; the flag holds while a request is on its way', async () => {
  const answer = deferred<null>()
  sent = fakeBackend({ start_file_drag: () => answer.promise })
  press()
  moveTo(150, 150)
  expect(isDraggingFileOut.value).toBe(true)
  answer.reject('Failed to start the drag: the mouse button is no longer held')
  await flushPromises()
  expect(isDraggingFileOut.value).toBe(false)
  expect(console.error).toHaveBeenCalledWith(
    'Failed to start the drag:',
    'Failed to start the drag: the mouse button is no longer held',
  )
})
