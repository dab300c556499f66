import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { createMemoryHistory } from 'vue-router'
import { widgetKit } from '@/components/kit'
import { createAppRouter } from '@/router'
import { invokeCommand } from '@/bridge/client'
import { useMemeStore } from '@/stores/memes'
import type { MemeFile } from '@/domain/records'
import { useNoticeStore } from '@/stores/notice'
import { useSettingsStore } from '@/stores/settings'
import { deferred, fakeBackend, type CommandHandler } from '@/test/commands'
import GalleryView from '@/views/GalleryView.vue'

vi.mock('@/bridge/client', () => ({
  invokeCommand: vi.fn(),
  localFileUrl: (path: string) => path,
  gridPictureUrl: (path: string) => path,
}))

function memes(count: number): MemeFile[] {
  return Array.from({ length: count }, (_, i) => ({
    name: `m${i}.png`,
    path: `/memes/m${i}.png`,
    is_tagged: false,
    tags: [],
  }))
}

beforeEach(() => {
  vi.mocked(invokeCommand).mockReset()
  vi.spyOn(console, 'error').mockImplementation(() => {})
  window.alert = vi.fn()
})

// every view mounted so far answers keys on the window: each test's go when it ends
const mounted: VueWrapper[] = []

afterEach(() => {
  for (const wrapper of mounted.splice(0)) if (wrapper.vm.$.isMounted && !wrapper.vm.$.isUnmounted) wrapper.unmount()
  document.body.innerHTML = ''
})

async function mountGallery(folder: string | null, handlers: Record<string, CommandHandler>) {
  fakeBackend({ save_tags: () => null, get_recently_sent: () => [], ...handlers })
  const pinia = createPinia()
  const router = createAppRouter(createMemoryHistory())
  await router.push('/gallery')
  await router.isReady()
  useSettingsStore(pinia).folderPath = folder
  useMemeStore(pinia).allTags = ['x']
  const wrapper = mount(GalleryView, { global: { plugins: [pinia, router, widgetKit] }, attachTo: document.body })
  mounted.push(wrapper)
  await flushPromises()
  return { wrapper, router, pinia, store: useMemeStore(pinia) }
}

test('without a folder it leads to the welcome page', async () => {
  const { router } = await mountGallery(null, {})
  expect(router.currentRoute.value.path).toBe('/')
  expect(invokeCommand).not.toHaveBeenCalled()
})

test('a failed scan tells the user and keeps the pictures it had', async () => {
  const { wrapper } = await mountGallery('/memes', {
    scan_folder: () => {
      throw 'Folder does not exist'
    },
  })
  expect(window.alert).toHaveBeenCalledWith('加载文件失败，请重试')
  expect(wrapper.text()).toContain('没有找到表情包')
})

test('search box, result line, page bar and selection work together', async () => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
  const { wrapper, store } = await mountGallery('/memes', { scan_folder: () => memes(45) })
  vi.advanceTimersByTime(100)
  expect(document.activeElement).toBe(wrapper.get('input').element)
  vi.useRealTimers()
  expect(wrapper.find('.result-line').exists()).toBe(false)
  expect(wrapper.findAll('.emoji-cell')).toHaveLength(20)

  await wrapper.findAll('.emoji-cell')[5]!.trigger('click')
  expect(wrapper.findAll('.emoji-cell')[5]!.classes()).toContain('emoji-cell--selected')
  const pageButton = wrapper.findAll('.pagination-bar button').find((button) => button.text() === '3')!
  await pageButton.trigger('click')
  await flushPromises()
  expect(store.currentPage).toBe(3)
  expect(wrapper.findAll('.emoji-cell')).toHaveLength(5)
  expect(wrapper.findAll('.emoji-cell')[0]!.classes()).toContain('emoji-cell--selected')

  await wrapper.get('input').setValue('m4')
  await flushPromises()
  expect(wrapper.get('.result-line').text()).toBe('找到 6 个结果') // m4 and m40 to m44
  expect(store.currentPage).toBe(1)

  await wrapper.get('input').setValue('zzz')
  await flushPromises()
  expect(wrapper.get('.result-line').text()).toBe('找到 0 个结果')
  expect(wrapper.text()).toContain('没有找到表情包')
  const ends = wrapper.findAll('.pagination-bar .ow-btn-wrapper')
  expect(ends.map((button) => button.classes('ow-btn-wrapper--disabled'))).toEqual([true, true])
})

test('the hint says what a double-click on a picture does: it opens the preview and copies nothing', async () => {
  const { wrapper } = await mountGallery('/memes', { scan_folder: () => memes(3) })
  expect(wrapper.get('.gallery-hint').text()).toMatch(/^💡 双击图片预览 \| Ctrl\+C 复制选中图片/)
  await wrapper.findAll('.emoji-cell')[1]!.trigger('dblclick')
  await flushPromises()
  expect(document.body.querySelector('.modal-backdrop .modal-title')?.textContent).toBe('m1.png')
  expect(vi.mocked(invokeCommand).mock.calls.filter(([name]) => name === 'copy_image_file')).toEqual([])
})

test('coming back scans again and keeps the search text', async () => {
  const { wrapper, router, pinia, store } = await mountGallery('/memes', { scan_folder: () => memes(3) })
  await wrapper.get('input').setValue('m1')
  wrapper.unmount()
  const again = mount(GalleryView, { global: { plugins: [pinia, router, widgetKit] } })
  await flushPromises()
  expect(vi.mocked(invokeCommand).mock.calls.filter(([name]) => name === 'scan_folder')).toHaveLength(2)
  expect((again.get('input').element as HTMLInputElement).value).toBe('m1')
  expect(again.get('.result-line').text()).toBe('找到 1 个结果')
  expect(store.searchQuery).toBe('m1')
  again.unmount()
})

test('a tag deletion renaming the pictures of the page keeps the selected cell', async () => {
  const tagged = memes(4).map((file) => ({ ...file, is_tagged: true, tags: ['x'] }))
  const renamed = deferred<unknown>()
  const { wrapper, store } = await mountGallery('/memes', {
    scan_folder: () => tagged,
    rename_batch: () => renamed.promise,
  })
  const selected = () => wrapper.findAll('.emoji-cell').findIndex((cell) => cell.classes('emoji-cell--selected'))
  await wrapper.findAll('.emoji-cell')[2]!.trigger('click')
  const deletion = store.deleteTag('x')
  await flushPromises()
  expect(selected()).toBe(2)
  renamed.resolve([0, 1, 2, 3].map((i) => ({ path: `/memes/m${i}_taged_.png` })))
  await flushPromises()
  expect(selected()).toBe(2)
  await deletion
  expect(wrapper.findAll('.emoji-cell')).toHaveLength(4)
})

describe('the recently sent row', () => {
  const titles = (wrapper: VueWrapper, css: string) => wrapper.findAll(css).map((item) => item.attributes('title'))

  function pressCopy() {
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'c', ctrlKey: true, bubbles: true, cancelable: true }))
  }

  test('shows the pictures of this folder the backend lists, in its order, while the search box is empty', async () => {
    const { wrapper } = await mountGallery('/memes', {
      scan_folder: () => memes(5),
      get_recently_sent: () => ['/memes/m3.png', '/elsewhere/x.png', '/memes/m1.png'],
    })
    expect(titles(wrapper, '.recent-item')).toEqual(['m3.png', 'm1.png'])
    await wrapper.get('input').setValue('m')
    expect(wrapper.find('.recent-row').exists()).toBe(false)
    await wrapper.get('input').setValue('')
    expect(titles(wrapper, '.recent-item')).toEqual(['m3.png', 'm1.png'])
  })

  test('without pictures sent, or when the list cannot be read, there is no row', async () => {
    for (const answer of [() => [], () => Promise.reject('Failed to get app data dir: no home')]) {
      const { wrapper } = await mountGallery('/memes', { scan_folder: () => memes(5), get_recently_sent: answer })
      expect(wrapper.find('.recent-row').exists()).toBe(false)
      expect(wrapper.findAll('.emoji-cell')).toHaveLength(5)
      wrapper.unmount()
    }
  })

  test('a click in the row gives it the keys, a double-click copies, each copy reads the list again', async () => {
    let recent = ['/memes/m3.png', '/memes/m1.png']
    const { wrapper } = await mountGallery('/memes', {
      scan_folder: () => memes(5),
      get_recently_sent: () => recent,
      copy_image_file: ({ filePath }) => {
        recent = [filePath as string, ...recent.filter((path) => path !== filePath)]
        return null
      },
    })
    await wrapper.findAll('.recent-item')[1]!.trigger('click')
    expect(titles(wrapper, '.recent-item--selected')).toEqual(['m1.png'])
    expect(titles(wrapper, '.emoji-cell--selected')).toEqual([])
    pressCopy()
    await flushPromises()
    expect(vi.mocked(invokeCommand)).toHaveBeenLastCalledWith('get_recently_sent')
    expect(titles(wrapper, '.recent-item')).toEqual(['m1.png', 'm3.png'])
    expect(titles(wrapper, '.recent-item--selected')).toEqual(['m1.png'])

    await wrapper.findAll('.recent-item')[1]!.trigger('dblclick')
    await flushPromises()
    expect(titles(wrapper, '.recent-item')).toEqual(['m3.png', 'm1.png'])

    // a cell takes the keys back
    await wrapper.findAll('.emoji-cell')[4]!.trigger('click')
    expect(titles(wrapper, '.recent-item--selected')).toEqual([])
    pressCopy()
    await flushPromises()
    expect(titles(wrapper, '.recent-item')).toEqual(['m4.png', 'm3.png', 'm1.png'])
    const copies = vi.mocked(invokeCommand).mock.calls.filter(([name]) => name === 'copy_image_file')
    expect(copies.map(([, args]) => args)).toEqual([
      { filePath: '/memes/m1.png' },
      { filePath: '/memes/m3.png' },
      { filePath: '/memes/m4.png' },
    ])
  })
})

test('another program changing the folder keeps the page and the selected picture; when that one goes, the next takes its place', async () => {
  const { wrapper, store } = await mountGallery('/memes', { scan_folder: () => memes(45) })
  const titles = () => wrapper.findAll('.emoji-cell').map((cell) => cell.attributes('title'))
  const selected = () => wrapper.get('.emoji-cell--selected').attributes('title')
  const pageButton = wrapper.findAll('.pagination-bar button').find((button) => button.text() === '2')!
  await pageButton.trigger('click')
  await wrapper.findAll('.emoji-cell')[3]!.trigger('click')
  expect(selected()).toBe('m23.png')

  const record = (name: string) => ({ name, path: `/memes/${name}`, is_tagged: false, tags: [] })
  store.applyFolderChange({
    folder: '/memes',
    renamed: [],
    removed: ['/memes/m0.png', '/memes/m1.png'],
    added: [record('new.png')],
  })
  await flushPromises()
  expect(store.currentPage).toBe(2)
  expect(titles()[0]).toBe('m22.png')
  expect(selected()).toBe('m23.png')

  store.applyFolderChange({
    folder: '/memes',
    renamed: [{ from: '/memes/m23.png', to: record('m23 改名.png') }],
    removed: [],
    added: [],
  })
  await flushPromises()
  expect(selected()).toBe('m23 改名.png')

  store.applyFolderChange({ folder: '/memes', renamed: [], removed: ['/memes/m23 改名.png'], added: [] })
  await flushPromises()
  expect(selected()).toBe('m24.png')
  expect(store.currentPage).toBe(2)
})

test('Ctrl+Z after a Delete brings the picture back from the trash into the listing', async () => {
  const { wrapper, store } = await mountGallery('/memes', {
    scan_folder: () => memes(3),
    trash_picture: () => 'trashed m1',
    restore_trashed: (args) => (args.filePaths as string[]).map((path) => ({ path, identity: 'trashed m1' })),
  })
  await wrapper.findAll('.emoji-cell')[1]!.trigger('click')
  await wrapper.findAll('.emoji-cell')[1]!.trigger('keydown', { key: 'Delete' })
  await flushPromises()
  expect(store.allFiles.map((f) => f.name)).toEqual(['m0.png', 'm2.png'])

  window.dispatchEvent(new KeyboardEvent('keydown', { key: 'z', ctrlKey: true, cancelable: true }))
  await flushPromises()

  expect(vi.mocked(invokeCommand)).toHaveBeenCalledWith('restore_trashed', {
    filePaths: ['/memes/m1.png'],
    identities: ['trashed m1'],
  })
  expect(store.allFiles.map((f) => f.name)).toEqual(['m0.png', 'm2.png', 'm1.png'])
  expect(useNoticeStore().current?.text).toBe('已撤销：删除「m1.png」')
})
