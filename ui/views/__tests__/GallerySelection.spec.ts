import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, expect, test, vi } from 'vitest'
import { createMemoryHistory } from 'vue-router'
import { widgetKit } from '@/components/kit'
import { createAppRouter } from '@/router'
import { invokeCommand } from '@/bridge/client'
import type { MemeFile } from '@/domain/records'
import { useMemeStore } from '@/stores/memes'
import { useNoticeStore } from '@/stores/notice'
import { useSettingsStore } from '@/stores/settings'
import { batchOf, fakeBackend, renamedPath, renamesOf, type CommandHandler, type SentCommand } from '@/test/commands'
import GalleryView from '@/views/GalleryView.vue'

vi.mock('@/bridge/client', () => ({
  invokeCommand: vi.fn(),
  localFileUrl: (path: string) => path,
  gridPictureUrl: (path: string) => path,
}))

// 25 pictures, two pages; m1 already carries the tag x
function memes(): MemeFile[] {
  return Array.from({ length: 25 }, (_, i) =>
    i === 1
      ? { name: 'm1_taged_x.png', path: '/memes/m1_taged_x.png', is_tagged: true, tags: ['x'] }
      : { name: `m${i}.png`, path: `/memes/m${i}.png`, is_tagged: false, tags: [] },
  )
}

const mounted: VueWrapper[] = []

beforeEach(() => {
  vi.mocked(invokeCommand).mockReset()
  vi.spyOn(console, 'error').mockImplementation(() => {})
})

afterEach(() => {
  for (const wrapper of mounted.splice(0)) if (wrapper.vm.$.isMounted && !wrapper.vm.$.isUnmounted) wrapper.unmount()
  document.body.innerHTML = ''
})

async function mountGallery(handlers: Record<string, CommandHandler>) {
  const sent = fakeBackend({ save_tags: () => null, get_recently_sent: () => [], scan_folder: memes, ...handlers })
  const pinia = createPinia()
  setActivePinia(pinia)
  const router = createAppRouter(createMemoryHistory())
  await router.push('/gallery')
  await router.isReady()
  useSettingsStore(pinia).folderPath = '/memes'
  useMemeStore(pinia).allTags = ['x', '开心']
  const wrapper = mount(GalleryView, { global: { plugins: [pinia, router, widgetKit] }, attachTo: document.body })
  mounted.push(wrapper)
  await flushPromises()
  return { wrapper, sent, store: useMemeStore(pinia) }
}

const cells = (wrapper: VueWrapper) => wrapper.findAll('.emoji-cell')
const chosenNames = (wrapper: VueWrapper) =>
  cells(wrapper)
    .filter((cell) => cell.classes('emoji-cell--chosen'))
    .map((cell) => cell.attributes('title'))

function press(key: string, options: KeyboardEventInit = {}) {
  const target = document.activeElement ?? document.body
  target.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...options }))
  return flushPromises()
}

async function pageTo(wrapper: VueWrapper, page: string) {
  await wrapper
    .findAll('.pagination-bar button')
    .find((button) => button.text() === page)!
    .trigger('click')
  await flushPromises()
}

const sentNamed = (sent: SentCommand[], name: string) => sent.filter((command) => command.name === name)

test('Ctrl+click, Shift+click across pages, Ctrl+A and Escape, with the count in the hint', async () => {
  const { wrapper } = await mountGallery({})
  const hint = () => wrapper.get('.gallery-hint').text()
  await cells(wrapper)[2]!.trigger('click')
  await cells(wrapper)[4]!.trigger('click', { ctrlKey: true })
  expect(chosenNames(wrapper)).toEqual(['m2.png', 'm4.png'])
  expect(hint()).toMatch(/^💡 已选择 2 张图片 \| E 打标签/)

  await cells(wrapper)[18]!.trigger('click')
  await pageTo(wrapper, '2')
  await cells(wrapper)[1]!.trigger('click', { shiftKey: true })
  expect(chosenNames(wrapper)).toEqual(['m20.png', 'm21.png'])
  expect(hint()).toContain('已选择 4 张图片')
  await pageTo(wrapper, '1')
  expect(chosenNames(wrapper)).toEqual(['m18.png', 'm19.png'])

  await press('ArrowRight')
  expect(chosenNames(wrapper)).toEqual([])
  expect(hint()).toMatch(/^💡 双击图片预览/)

  await press('a', { ctrlKey: true })
  expect(hint()).toContain('已选择 25 张图片')
  expect(chosenNames(wrapper)).toHaveLength(20)
  await press('Escape')
  expect(hint()).toMatch(/^💡 双击图片预览/)
})

test('E tags the chosen pictures in one request; a picture that fails keeps its name, the others theirs; Ctrl+Z takes all back', async () => {
  const { wrapper, sent, store } = await mountGallery({
    rename_batch: batchOf((rename) => {
      if (rename.filePath === '/memes/m3.png') throw 'File exists (os error 17)'
      return renamedPath(rename)
    }),
    restore_names: (args) =>
      (args.filePaths as string[]).map((path, i) => ({ path: `/memes/${(args.names as string[])[i]}` })),
  })
  await cells(wrapper)[0]!.trigger('click')
  await cells(wrapper)[3]!.trigger('click', { shiftKey: true })
  await press('e')
  const dialog = document.body.querySelector('.batch-panel')!
  expect(dialog.querySelector('.batch-title')?.textContent).toBe('给 4 张图片打标签')
  const chip = [...dialog.querySelectorAll<HTMLButtonElement>('.tag-chip')].find(
    (button) => button.textContent?.trim() === 'x',
  )!
  chip.click()
  await flushPromises()
  // the grid behind does not take the keys: no preview opens on Enter
  await press('Enter')
  expect(document.body.querySelector('.batch-panel')).toBeNull()
  expect(document.body.querySelector('.modal-backdrop')).toBeNull()

  // one request; m1 already carries x and is not renamed
  expect(sentNamed(sent, 'rename_batch')).toHaveLength(1)
  expect(renamesOf(sent)).toEqual([
    { filePath: '/memes/m0.png', tags: ['x'] },
    { filePath: '/memes/m2.png', tags: ['x'] },
    { filePath: '/memes/m3.png', tags: ['x'] },
  ])
  expect(store.allFiles.slice(0, 4).map((file) => file.name)).toEqual([
    'm0_taged_x.png',
    'm1_taged_x.png',
    'm2_taged_x.png',
    'm3.png',
  ])
  const notice = useNoticeStore().current!
  expect(notice.kind).toBe('error')
  expect(notice.text).toBe(
    '已给 2 张图片加上标签「x」；1 张未能完成：「m3.png」无法改名为「m3_taged_x.png」：已有同名文件',
  )
  // they stay chosen under their new names
  expect(chosenNames(wrapper)).toEqual(['m0_taged_x.png', 'm1_taged_x.png', 'm2_taged_x.png', 'm3.png'])

  await press('z', { ctrlKey: true })
  expect(sentNamed(sent, 'restore_names')).toEqual([
    {
      name: 'restore_names',
      args: {
        filePaths: ['/memes/m0_taged_x.png', '/memes/m2_taged_x.png'],
        names: ['m0.png', 'm2.png'],
        identities: [null, null],
      },
    },
  ])
  expect(store.allFiles.slice(0, 4).map((file) => file.name)).toEqual(['m0.png', 'm1_taged_x.png', 'm2.png', 'm3.png'])
})

test('Escape closes the tag dialog without a rename; Enter with nothing chosen says so', async () => {
  const { wrapper, sent } = await mountGallery({})
  await cells(wrapper)[0]!.trigger('click')
  await cells(wrapper)[1]!.trigger('click', { ctrlKey: true })
  await press('E')
  await press('Enter')
  expect(document.body.querySelector('.batch-refusal')?.textContent).toBe('请至少选择一个标签')
  await press('Escape')
  expect(document.body.querySelector('.batch-panel')).toBeNull()
  expect(sentNamed(sent, 'rename_batch')).toEqual([])
  // the choice is still there: the Escape was the dialog's
  expect(chosenNames(wrapper)).toEqual(['m0.png', 'm1_taged_x.png'])
})

test('Delete sends the chosen pictures to the trash as one step; one that stays is named', async () => {
  const { wrapper, sent, store } = await mountGallery({
    trash_picture: (args) => {
      if (args.filePath === '/memes/m2.png') throw '无法移到回收站：文件被占用'
      return `trashed ${args.filePath as string}`
    },
    restore_trashed: (args) => (args.filePaths as string[]).map((path) => ({ path })),
  })
  await cells(wrapper)[0]!.trigger('click')
  await cells(wrapper)[2]!.trigger('click', { ctrlKey: true })
  await cells(wrapper)[4]!.trigger('click', { ctrlKey: true })
  await press('Delete')
  expect(sentNamed(sent, 'trash_picture').map((command) => command.args.filePath)).toEqual([
    '/memes/m0.png',
    '/memes/m2.png',
    '/memes/m4.png',
  ])
  expect(store.allFiles.map((file) => file.name).slice(0, 3)).toEqual(['m1_taged_x.png', 'm2.png', 'm3.png'])
  expect(useNoticeStore().current?.text).toBe(
    '已将 2 张图片移到回收站；1 张未能完成：「m2.png」无法移到回收站：文件被占用',
  )

  await press('z', { ctrlKey: true })
  expect(sentNamed(sent, 'restore_trashed')).toEqual([
    {
      name: 'restore_trashed',
      args: {
        filePaths: ['/memes/m0.png', '/memes/m4.png'],
        identities: ['trashed /memes/m0.png', 'trashed /memes/m4.png'],
      },
    },
  ])
  expect(useNoticeStore().current?.text).toBe('已撤销：删除 2 张图片')
})

test('Ctrl+C copies the chosen pictures as one file list, in the order of the results', async () => {
  const { wrapper, sent } = await mountGallery({ copy_files: () => null })
  await cells(wrapper)[5]!.trigger('click')
  await cells(wrapper)[3]!.trigger('click', { ctrlKey: true })
  await press('c', { ctrlKey: true })
  expect(sent.filter((command) => command.name.startsWith('copy'))).toEqual([
    { name: 'copy_files', args: { filePaths: ['/memes/m3.png', '/memes/m5.png'] } },
  ])
  expect(useNoticeStore().current?.text).toBe('已复制 2 张图片')
})

test('PageUp and PageDown turn the pages; a letter typed after a click on a picture goes to the search box', async () => {
  const { wrapper, store } = await mountGallery({})
  await press('PageDown')
  expect(store.currentPage).toBe(2)
  await press('PageDown')
  expect(store.currentPage).toBe(2)
  await press('PageUp')
  expect(store.currentPage).toBe(1)

  const search = wrapper.get('input').element as HTMLInputElement
  await wrapper.get('input').setValue('m')
  search.blur()
  await cells(wrapper)[1]!.trigger('click')
  expect(document.activeElement).toBe(document.body)
  await press('1')
  expect(document.activeElement).toBe(search)
  expect(search.selectionStart).toBe(1)
  // the grid's keys stay the grid's: Enter opens the preview, not the search box
  search.blur()
  await press('Enter')
  expect(document.activeElement).toBe(document.body)
})

test('Space on a focused page button stays with the button, not typed into the search box', async () => {
  const { wrapper } = await mountGallery({})
  const search = wrapper.get('input').element as HTMLInputElement
  const next = wrapper.findAll('.pagination-bar button').at(-1)!.element as HTMLButtonElement
  next.focus()
  await press(' ')
  expect(document.activeElement).toBe(next)
  expect(search.value).toBe('')
})
