import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia } from 'pinia'
import { afterEach, beforeEach, expect, test, vi } from 'vitest'
import { createMemoryHistory } from 'vue-router'
import { widgetKit } from '@/components/kit'
import { createAppRouter } from '@/router'
import { invokeCommand } from '@/bridge/client'
import type { MemeFile } from '@/domain/records'
import { useMemeStore } from '@/stores/memes'
import { useNoticeStore } from '@/stores/notice'
import { useSettingsStore } from '@/stores/settings'
import { fakeBackend, identityOf, renamedPath, type CommandArgs, type CommandHandler } from '@/test/commands'
import GalleryView from '@/views/GalleryView.vue'

vi.mock('@/bridge/client', () => ({
  invokeCommand: vi.fn(),
  localFileUrl: (path: string) => path,
  gridPictureUrl: (path: string) => path,
}))

function meme(name: string, tags: string[] = []): MemeFile {
  return { name, path: `/memes/${name}`, is_tagged: tags.length > 0, tags }
}

beforeEach(() => {
  vi.mocked(invokeCommand).mockReset()
  vi.spyOn(console, 'error').mockImplementation(() => {})
})

const mounted: VueWrapper[] = []
afterEach(() => {
  for (const wrapper of mounted.splice(0)) wrapper.unmount()
  document.body.innerHTML = ''
})

const restoreAll = (args: CommandArgs) =>
  (args.names as string[]).map((name) => ({ path: `/memes/${name}`, identity: 'same' }))

async function mountGallery(files: MemeFile[], handlers: Record<string, CommandHandler> = {}) {
  const sent = fakeBackend({
    scan_folder: () => files,
    save_tags: () => null,
    get_recently_sent: () => [],
    rename_with_tags: renamedPath,
    restore_names: restoreAll,
    ...handlers,
  })
  const pinia = createPinia()
  const router = createAppRouter(createMemoryHistory())
  await router.push('/gallery')
  await router.isReady()
  useSettingsStore(pinia).folderPath = '/memes'
  const wrapper = mount(GalleryView, { global: { plugins: [pinia, router, widgetKit] }, attachTo: document.body })
  mounted.push(wrapper)
  await flushPromises()
  return { wrapper, sent, store: useMemeStore(pinia), notice: useNoticeStore(pinia) }
}

const press = (key: string, init: KeyboardEventInit = {}, target: EventTarget = document.body) =>
  target.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init }))
const renames = (sent: { name: string; args: CommandArgs }[]) =>
  sent.filter((command) => command.name === 'rename_with_tags').map((command) => command.args)

test('F puts 收藏 into the selected picture’s name and takes it out again; each is a step Ctrl+Z takes back', async () => {
  const { wrapper, sent, store, notice } = await mountGallery([meme('a.png'), meme('b_taged_猫.png', ['猫'])])
  await wrapper.findAll('.emoji-cell')[1]!.trigger('click')
  const recentAsks = () => sent.filter((command) => command.name === 'get_recently_sent').length
  const asked = recentAsks()
  press('f')
  await flushPromises()
  expect(renames(sent)).toEqual([{ filePath: '/memes/b_taged_猫.png', tags: ['猫', '收藏'] }])
  // the recently sent row reads the list again, which followed the rename
  expect(recentAsks()).toBe(asked + 1)
  // the key was F's: it does not go on into the search box as a typed letter would
  expect(document.activeElement).not.toBe(wrapper.get('input').element)
  expect(store.allFiles[1]!.name).toBe('b_taged_猫_收藏.png')
  expect(notice.current?.text).toBe('已收藏：b_taged_猫.png')
  expect(wrapper.findAll('.favourite-star').map((star) => star.text())).toEqual(['☆', '★'])

  // a held key repeats: no second rename
  press('F', { repeat: true })
  await flushPromises()
  expect(renames(sent)).toHaveLength(1)

  press('F')
  await flushPromises()
  expect(renames(sent)[1]).toEqual({ filePath: '/memes/b_taged_猫_收藏.png', tags: ['猫'] })
  expect(store.allFiles[1]!.name).toBe('b_taged_猫.png')

  // the journal takes back the last step first: 收藏 comes back, then goes again
  press('z', { ctrlKey: true })
  await flushPromises()
  expect(sent.filter((c) => c.name === 'restore_names').at(-1)?.args).toEqual({
    filePaths: ['/memes/b_taged_猫.png'],
    names: ['b_taged_猫_收藏.png'],
    identities: [identityOf('/memes/b_taged_猫_收藏.png')],
  })
  expect(notice.current?.text).toBe('已撤销：取消收藏「b_taged_猫_收藏.png」')
  expect(store.allFiles[1]).toEqual(meme('b_taged_猫_收藏.png', ['猫', '收藏']))
  press('z', { ctrlKey: true })
  await flushPromises()
  expect(store.allFiles[1]).toEqual(meme('b_taged_猫.png', ['猫']))
})

test('the ☆ on a cell toggles that picture, and neither selects nor opens it', async () => {
  const { wrapper, sent, store } = await mountGallery([meme('a.png'), meme('b.png')])
  await wrapper.findAll('.favourite-star')[1]!.trigger('click')
  await wrapper.findAll('.favourite-star')[1]!.trigger('dblclick')
  await flushPromises()
  expect(renames(sent)).toEqual([{ filePath: '/memes/b.png', tags: ['收藏'] }])
  expect(store.allFiles[1]!.tags).toEqual(['收藏'])
  expect(wrapper.findAll('.emoji-cell')[0]!.classes()).toContain('emoji-cell--selected')
  expect(document.body.querySelector('.modal-backdrop')).toBeNull()
  expect(wrapper.findAll('.favourite-star')[1]!.classes()).toContain('favourite-star--on')
})

test('F typed into the search box is a letter; with Ctrl or Alt it is no toggle', async () => {
  const { wrapper, sent, store } = await mountGallery([meme('a.png'), meme('f.png')])
  const input = wrapper.get('input')
  press('f', {}, input.element)
  press('f', { ctrlKey: true })
  press('f', { altKey: true })
  await flushPromises()
  expect(renames(sent)).toEqual([])
  expect(store.allFiles.map((file) => file.tags)).toEqual([[], []])
})

test('a name that would grow too long is refused before any rename, and a failed rename is said', async () => {
  const long = `${'长'.repeat(83)}.png` // 249 bytes: "_taged_收藏" would pass 255
  const { wrapper, sent, notice } = await mountGallery([meme(long), meme('b.png')], {
    rename_with_tags: () => {
      throw 'Failed to rename file: File exists (os error 17)'
    },
  })
  press('f')
  await flushPromises()
  expect(renames(sent)).toEqual([])
  expect(notice.current?.text).toMatch(/^无法收藏「长+\.png」：标签太长/)
  await wrapper.findAll('.emoji-cell')[1]!.trigger('click')
  press('f')
  await flushPromises()
  expect(notice.current).toMatchObject({ text: '「b.png」无法改名为「b_taged_收藏.png」：已有同名文件', kind: 'error' })
})

test('the chip 收藏 shows only the favourites, from the first page', async () => {
  const files = Array.from({ length: 30 }, (_, i) =>
    meme(i % 3 === 0 ? `m${i}_taged_收藏.png` : `m${i}.png`, i % 3 === 0 ? ['收藏'] : []),
  )
  const { wrapper, store } = await mountGallery(files)
  store.goToPage(2)
  const chip = wrapper.get('.order-chip')
  await chip.trigger('click')
  expect(chip.attributes('aria-pressed')).toBe('true')
  expect(store.currentPage).toBe(1)
  expect(wrapper.findAll('.emoji-cell')).toHaveLength(10)
  await chip.trigger('click')
  expect(wrapper.findAll('.emoji-cell')).toHaveLength(20)
})

test('the order chosen above the grid is shown from the first page and kept for the next start', async () => {
  const files = Array.from({ length: 25 }, (_, i) => meme(`图${25 - i}.png`))
  const { wrapper, sent, store } = await mountGallery(files, { save_sort_order: () => null })
  const options = wrapper.findAll('.order-option')
  expect(options.map((option) => option.text())).toEqual(['默认', '名称', '最近添加', '最常发送'])
  expect(options[0]!.attributes('aria-checked')).toBe('true')
  store.goToPage(2)
  await options[1]!.trigger('click')
  await flushPromises()
  expect(sent.find((c) => c.name === 'save_sort_order')?.args).toEqual({ order: 'name' })
  expect(store.currentPage).toBe(1)
  expect(options[1]!.attributes('aria-checked')).toBe('true')
  expect(
    wrapper
      .findAll('.emoji-cell')
      .map((cell) => cell.attributes('title'))
      .slice(0, 3),
  ).toEqual(['图1.png', '图2.png', '图3.png'])
})

test('with several pictures chosen F renames none of them', async () => {
  const { wrapper, sent } = await mountGallery([meme('a.png'), meme('b.png'), meme('c.png')])
  await wrapper.findAll('.emoji-cell')[0]!.trigger('click')
  await wrapper.findAll('.emoji-cell')[2]!.trigger('click', { ctrlKey: true })
  expect(wrapper.get('.gallery-hint').text()).toContain('2')
  press('f')
  await flushPromises()
  expect(renames(sent)).toEqual([])
})
