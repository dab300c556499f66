import { flushPromises, mount } from '@vue/test-utils'
import { createPinia } from 'pinia'
import { afterEach, beforeEach, expect, test, vi } from 'vitest'
import { createMemoryHistory } from 'vue-router'
import { widgetKit } from '@/components/kit'
import { createAppRouter } from '@/router'
import { invokeCommand } from '@/stores/client'
import { useMemeStore } from '@/stores/memes'
import type { MemeFile } from '@/stores/records'
import { useSettingsStore } from '@/stores/settings'
import { deferred, fakeBackend, type CommandHandler } from '@/test/commands'
import GalleryView from '@/views/GalleryView.vue'

vi.mock('@/stores/client', () => ({ invokeCommand: vi.fn(), localFileUrl: (path: string) => path }))

function memes(count: number): MemeFile[] {
  return Array.from({ length: count }, (_, i) => ({ name: `m${i}.png`, path: `/memes/m${i}.png`, is_tagged: false, tags: [] }))
}

beforeEach(() => {
  vi.mocked(invokeCommand).mockReset()
  vi.spyOn(console, 'error').mockImplementation(() => {})
  window.alert = vi.fn()
})

afterEach(() => {
  document.body.innerHTML = ''
})

async function mountGallery(folder: string | null, handlers: Record<string, CommandHandler>) {
  fakeBackend({ save_tags: () => null, ...handlers })
  const pinia = createPinia()
  const router = createAppRouter(createMemoryHistory())
  await router.push('/gallery')
  await router.isReady()
  useSettingsStore(pinia).folderPath = folder
  useMemeStore(pinia).allTags = ['x']
  const wrapper = mount(GalleryView, { global: { plugins: [pinia, router, widgetKit] }, attachTo: document.body })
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
