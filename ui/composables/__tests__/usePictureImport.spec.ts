import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, expect, test, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { createMemoryHistory, createRouter, RouterView, type Router } from 'vue-router'
import {
  importMessage,
  PICTURES_DROPPED_EVENT,
  setOwnDragRunning,
  usePictureImport,
  type ImportOutcome,
} from '@/composables/usePictureImport'
import { useNoticeStore } from '@/stores/notice'
import { useSettingsStore } from '@/stores/settings'
import { deferred, fakeBackend, namesOf, type CommandHandler } from '@/test/commands'

vi.mock('@/bridge/client', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/bridge/client')>()),
  invokeCommand: vi.fn(),
}))

// the search view's box, the tagging view's tag field and a button
const ViewStub = defineComponent({
  setup: () => () =>
    h('div', [
      h('input', { class: 'search' }),
      h('div', { class: 'tag-input' }, [h('input', { class: 'tag' })]),
      h('button'),
    ]),
})

const Root = defineComponent({
  setup() {
    usePictureImport()
    return () => h(RouterView)
  },
})

let wrapper: VueWrapper | undefined
let router: Router

async function mountAt(path: string) {
  router = createRouter({
    history: createMemoryHistory(),
    routes: [
      { path: '/', name: 'welcome', component: ViewStub },
      { path: '/gallery', name: 'gallery', component: ViewStub },
      { path: '/tagging', name: 'tagging', component: ViewStub },
      { path: '/tags', name: 'tags', component: ViewStub },
    ],
  })
  await router.push(path)
  await router.isReady()
  wrapper = mount(Root, { global: { plugins: [router] }, attachTo: document.body })
  await flushPromises()
}

function outcome(part: Partial<ImportOutcome>): ImportOutcome {
  return { added: [], existing: [], refused: [], text: null, ...part }
}

/** Presses Ctrl+V with the focus on `selector` (none: the page itself); answers whether the key's own paste was kept. */
async function pressCtrlV(selector?: string): Promise<boolean> {
  const target = selector ? (document.querySelector(selector) as HTMLElement) : document.body
  target.focus()
  const key = new KeyboardEvent('keydown', { key: 'v', ctrlKey: true, bubbles: true, cancelable: true })
  target.dispatchEvent(key)
  await flushPromises()
  return !key.defaultPrevented
}

beforeEach(() => {
  setActivePinia(createPinia())
  useSettingsStore().folderPath = '/memes'
})

/** The notice line's text and kind, or null. */
function shownNotice() {
  const current = useNoticeStore().current
  return current && { text: current.text, kind: current.kind }
}

afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
  setOwnDragRunning(false)
})

test.each([
  ['/gallery', outcome({ added: ['/memes/粘贴_1.png'] }), '/memes/粘贴_1.png', '已添加 1 张图片'],
  ['/tagging', outcome({ existing: ['/memes/cat.gif'] }), '/memes/cat.gif', '1 张已在文件夹中'],
  [
    '/gallery',
    outcome({ added: ['/memes/a.png', '/memes/b.png'], existing: ['/memes/c.png'], refused: ['「x.txt」 不是图片'] }),
    '/memes/a.png',
    '已添加 2 张图片，1 张已在文件夹中，1 个没有添加：「x.txt」 不是图片',
  ],
])('Ctrl+V in %s keeps the picture and opens the tagging view on it', async (path, answer, shown, message) => {
  const sent = fakeBackend({ import_clipboard: () => answer })
  await mountAt(path)
  expect(await pressCtrlV('.search')).toBe(false)
  expect(sent).toEqual([{ name: 'import_clipboard', args: { folderPath: '/memes' } }])
  expect(router.currentRoute.value.name).toBe('tagging')
  expect(router.currentRoute.value.query.picture).toBe(shown)
  expect(shownNotice()).toEqual({ text: message, kind: 'info' })
})

test('with text alone on the clipboard the search box gets it where its selection was', async () => {
  fakeBackend({ import_clipboard: () => outcome({ text: '开心' }) })
  await mountAt('/gallery')
  const box = document.querySelector('.search') as HTMLInputElement
  box.value = 'ab'
  box.setSelectionRange(1, 1)
  const typed = vi.fn()
  box.addEventListener('input', typed)
  await pressCtrlV('.search')
  expect(box.value).toBe('a开心b')
  expect(typed).toHaveBeenCalledTimes(1)
  expect(router.currentRoute.value.name).toBe('gallery')
  expect(shownNotice()).toBeNull()
})

test('with text alone in the tagging view a message says there is no picture', async () => {
  fakeBackend({ import_clipboard: () => outcome({ text: 'hello' }) })
  await mountAt('/tagging')
  await pressCtrlV('button')
  expect(shownNotice()).toEqual({ text: '剪贴板中没有图片', kind: 'error' })
})

test.each([
  ['the tag field', '/tagging', '.tag'],
  ['another view', '/tags', '.search'],
  ['the welcome view', '/', '.search'],
])('in %s Ctrl+V pastes as always', async (_, path, selector) => {
  const sent = fakeBackend({})
  await mountAt(path)
  expect(await pressCtrlV(selector)).toBe(true)
  expect(sent).toEqual([])
})

test('a failed import says why and stays in the view', async () => {
  const failure: CommandHandler = () => {
    throw '剪贴板是空的'
  }
  fakeBackend({ import_clipboard: failure })
  await mountAt('/gallery')
  await pressCtrlV()
  expect(shownNotice()).toEqual({ text: '剪贴板是空的', kind: 'error' })
  expect(router.currentRoute.value.name).toBe('gallery')
})

test('a drop from another program is kept; a drag of our own is not', async () => {
  const sent = fakeBackend({ import_dropped: () => outcome({ added: ['/memes/dropped.webp'] }) })
  await mountAt('/gallery')
  setOwnDragRunning(true)
  window.dispatchEvent(new CustomEvent(PICTURES_DROPPED_EVENT, { detail: null }))
  await flushPromises()
  expect(sent).toEqual([])

  setOwnDragRunning(false)
  window.dispatchEvent(new CustomEvent(PICTURES_DROPPED_EVENT, { detail: null }))
  await flushPromises()
  expect(namesOf(sent)).toEqual(['import_dropped'])
  expect(router.currentRoute.value.query.picture).toBe('/memes/dropped.webp')
})

test('a drop while an import runs is kept once that import has ended', async () => {
  const paste = deferred<ImportOutcome>()
  const sent = fakeBackend({
    import_clipboard: () => paste.promise,
    import_dropped: () => outcome({ added: ['/memes/dropped.gif'] }),
  })
  await mountAt('/gallery')
  await pressCtrlV()
  window.dispatchEvent(new CustomEvent(PICTURES_DROPPED_EVENT, { detail: null }))
  window.dispatchEvent(new CustomEvent(PICTURES_DROPPED_EVENT, { detail: null }))
  await flushPromises()
  expect(namesOf(sent)).toEqual(['import_clipboard'])

  paste.resolve(outcome({ added: ['/memes/粘贴_1.png'] }))
  await flushPromises()
  // both drops wait in the host: one import takes them
  expect(namesOf(sent)).toEqual(['import_clipboard', 'import_dropped'])
  expect(router.currentRoute.value.query.picture).toBe('/memes/dropped.gif')
})

test('without a folder nothing is imported', async () => {
  const sent = fakeBackend({})
  useSettingsStore().folderPath = null
  await mountAt('/gallery')
  await pressCtrlV()
  expect(sent).toEqual([])
  expect(shownNotice()?.kind).toBe('error')
})

test.each([
  [outcome({ added: ['a'] }), '已添加 1 张图片'],
  [outcome({ existing: ['a', 'b'] }), '2 张已在文件夹中'],
  [
    outcome({ added: ['a'], refused: ['「b」 已不存在', '「c」 不是图片'] }),
    '已添加 1 张图片，2 个没有添加：「b」 已不存在',
  ],
])('the message of %j', (answer, message) => {
  expect(importMessage(answer)).toBe(message)
})
