import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, expect, test, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { createMemoryHistory, createRouter, RouterView, type Router } from 'vue-router'
import { PICTURES_DROPPED_EVENT, setOwnDragRunning, usePictureImport } from '@/composables/usePictureImport'
import { OLD_RUNTIME_DROP_TEXT } from '@/composables/useWebViewDrops'
import { useNoticeStore } from '@/stores/notice'
import { useSettingsStore } from '@/stores/settings'
import { DROPPED_FILES_MESSAGE } from '@/bridge/webViewChannel'
import { fakeBackend, namesOf } from '@/test/commands'
import { showOn } from '@/test/platform'

vi.mock('@/bridge/client', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/bridge/client')>()),
  invokeCommand: vi.fn(),
}))

const Root = defineComponent({
  setup() {
    usePictureImport()
    return () => h(RouterView)
  },
})

let wrapper: VueWrapper | undefined
let router: Router
let posted: { message: string; objects: unknown[] }[]

async function mountRoot() {
  router = createRouter({
    history: createMemoryHistory(),
    routes: [
      { path: '/gallery', name: 'gallery', component: { render: () => h('div') } },
      { path: '/tagging', name: 'tagging', component: { render: () => h('div') } },
    ],
  })
  await router.push('/gallery')
  await router.isReady()
  wrapper = mount(Root, { global: { plugins: [router] }, attachTo: document.body })
  await flushPromises()
}

/** The Windows web view of a runtime that passes DOM objects with a message, or of an older one. */
function showOnWindows(passesObjects: boolean) {
  showOn('windows')
  const channel = window.chrome!.webview!
  if (passesObjects) {
    channel.postMessageWithAdditionalObjects = (message, objects) =>
      posted.push({ message, objects: Array.from(objects) })
  }
}

/** A drag event carrying `types` (and `files` for a drop); answers it and whether the page took it. */
function drag(type: 'dragenter' | 'dragover' | 'drop', types: string[], files: File[] = []) {
  const event = new Event(type, { bubbles: true, cancelable: true })
  const dataTransfer = { types, files, dropEffect: 'copy' }
  Object.defineProperty(event, 'dataTransfer', { value: dataTransfer })
  window.dispatchEvent(event)
  return { taken: event.defaultPrevented, dropEffect: dataTransfer.dropEffect }
}

const cat = new File(['cat'], 'cat.png', { type: 'image/png' })
const dog = new File(['dog'], 'dog.gif', { type: 'image/gif' })

beforeEach(() => {
  setActivePinia(createPinia())
  useSettingsStore().folderPath = 'C:\\memes'
  posted = []
})

afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
  setOwnDragRunning(false)
  showOn('linux')
})

test('on Windows the page takes a drop of files and hands the File objects to the host', async () => {
  showOnWindows(true)
  const sent = fakeBackend({
    import_dropped: () => ({ added: ['C:\\memes\\cat.png'], existing: [], refused: [], text: null }),
  })
  await mountRoot()
  expect(drag('dragenter', ['Files']).taken).toBe(true)
  expect(drag('dragover', ['Files'])).toEqual({ taken: true, dropEffect: 'copy' })
  expect(drag('drop', ['Files'], [cat, dog]).taken).toBe(true)
  expect(posted).toEqual([{ message: DROPPED_FILES_MESSAGE, objects: [cat, dog] }])
  expect(posted[0]?.objects[0]).toBe(cat)
  expect(sent).toEqual([])

  // the host keeps them and answers as the Linux host answers a drop on its window
  window.dispatchEvent(new CustomEvent(PICTURES_DROPPED_EVENT, { detail: null }))
  await flushPromises()
  expect(namesOf(sent)).toEqual(['import_dropped'])
  expect(router.currentRoute.value.query.picture).toBe('C:\\memes\\cat.png')
})

test('a drag of our own pictures over the window is refused and never handed back', async () => {
  showOnWindows(true)
  await mountRoot()
  setOwnDragRunning(true)
  expect(drag('dragover', ['Files'])).toEqual({ taken: true, dropEffect: 'none' })
  drag('drop', ['Files'], [cat])
  expect(posted).toEqual([])
})

test('a drag of text, or of nothing the host can keep, is left to the page', async () => {
  showOnWindows(true)
  await mountRoot()
  expect(drag('dragover', ['text/plain']).taken).toBe(false)
  expect(drag('drop', ['text/plain']).taken).toBe(false)
  drag('drop', ['Files'], [])
  expect(posted).toEqual([])
})

test('an older runtime that cannot pass File objects says so instead of dropping silently', async () => {
  showOnWindows(false)
  await mountRoot()
  expect(drag('drop', ['Files'], [cat]).taken).toBe(true)
  const notice = useNoticeStore().current
  expect(notice && { text: notice.text, kind: notice.kind }).toEqual({ text: OLD_RUNTIME_DROP_TEXT, kind: 'error' })
})

test('on Linux the host takes drops from its window: the page leaves them alone', async () => {
  showOn('linux')
  await mountRoot()
  expect(drag('dragover', ['Files']).taken).toBe(false)
  expect(drag('drop', ['Files'], [cat]).taken).toBe(false)
  expect(useNoticeStore().current).toBeNull()
})
