import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia, setActivePinia, type Pinia } from 'pinia'
import { afterEach, beforeEach, expect, test, vi } from 'vitest'
import { createMemoryHistory, createRouter } from 'vue-router'
import { widgetKit } from '@/components/kit'
import { invokeCommand } from '@/bridge/client'
import { DUPLICATES_PROGRESS_EVENT } from '@/stores/duplicates'
import { useNoticeStore } from '@/stores/notice'
import type { DuplicateGroup, DuplicatePicture } from '@/domain/records'
import { useSettingsStore } from '@/stores/settings'
import { deferred, fakeBackend, namesOf, type CommandHandler } from '@/test/commands'
import DuplicatesView from '@/views/DuplicatesView.vue'

vi.mock('@/bridge/client', async (original) => ({
  ...(await original<typeof import('@/bridge/client')>()),
  invokeCommand: vi.fn(),
  gridPictureUrl: (path: string) => `grid:${path}`,
}))

let pinia: Pinia
let wrapper: VueWrapper | undefined

beforeEach(() => {
  pinia = createPinia()
  setActivePinia(pinia)
  vi.mocked(invokeCommand).mockReset()
  vi.spyOn(console, 'error').mockImplementation(() => {})
})

afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
})

function picture(name: string, size: number, tags: string[] = [], width = 240, height = 180): DuplicatePicture {
  return { path: `/memes/${name}`, name, size, width, height, tags, identity: `1:${name}`, other_names: [] }
}

async function mountView(handlers: Record<string, CommandHandler>, folder: string | null = '/memes') {
  useSettingsStore().folderPath = folder
  const sent = fakeBackend({
    trash_picture: () => null,
    save_tags: () => null,
    cancel_duplicates: () => null,
    ...handlers,
  })
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [
      { path: '/', component: { template: '<p class="welcome" />' } },
      { path: '/duplicates', component: DuplicatesView },
    ],
  })
  await router.push('/duplicates')
  const view = mount({ template: '<router-view />' }, { global: { plugins: [pinia, router, widgetKit] } })
  wrapper = view
  await flushPromises()
  return { view, sent, router }
}

const photoPair: DuplicateGroup = {
  kind: 'similar',
  pictures: [picture('海边.png', 3_500_000, ['旅行'], 1600, 1200), picture('海边 小.jpg', 81_000, ['夏天'], 800, 600)],
}
const stickerPair: DuplicateGroup = {
  kind: 'identical',
  pictures: [picture('贴纸.gif', 900, [], 0, 0), picture('贴纸 (2).gif', 900, ['开心'], 0, 0)],
}

test('the view searches on entry, shows how far it got, then the groups side by side', async () => {
  const answer = deferred<unknown>()
  const { view, sent } = await mountView({ find_duplicates: () => answer.promise })
  expect(sent).toEqual([{ name: 'find_duplicates', args: { folderPath: '/memes' } }])
  window.dispatchEvent(new CustomEvent(DUPLICATES_PROGRESS_EVENT, { detail: { phase: 'looks', done: 40, total: 160 } }))
  await flushPromises()
  expect(view.get('.progress-line').text()).toBe('正在查看每张图片的样子… 40 / 160')
  expect(view.get('.progress-fill').attributes('style')).toBe('width: 25%;')
  expect(view.get('.duplicates-stop').text()).toBe('停止')

  answer.resolve({ groups: [stickerPair, photoPair], pictures: 120, skipped: 3 })
  await flushPromises()
  expect(view.find('.duplicates-progress').exists()).toBe(false)
  expect(view.get('.duplicates-summary').text()).toBe(
    '查找了 120 张图片，有 2 组重复：完全相同 1 组，看起来相似 1 组；3 张无法读取，已跳过',
  )
  const groups = view.findAll('.duplicate-group')
  expect(groups.map((g) => g.get('.group-title').text())).toEqual(['完全相同 · 2 张', '看起来相似 · 2 张'])
  const cards = groups[1]!.findAll('.duplicate-card')
  expect(cards.map((card) => card.get('.card-size').text())).toEqual(['3.3 MB · 1600×1200', '79 KB · 800×600'])
  expect(cards.map((card) => card.get('img').attributes('src'))).toEqual([
    'grid:/memes/海边.png',
    'grid:/memes/海边 小.jpg',
  ])
  expect(cards.map((card) => card.findAll('.card-tag').map((tag) => tag.text()))).toEqual([['旅行'], ['夏天']])
  const stickers = groups[0]!.findAll('.duplicate-card')
  expect(stickers.map((card) => card.get('.card-size').text())).toEqual(['900 B · 尺寸未知', '900 B · 尺寸未知'])
  expect(stickers[0]!.get('.card-untagged').text()).toBe('无标签')
  expect(view.get('.duplicates-start').text()).toBe('重新查找')
})

test('an empty result says so', async () => {
  const { view } = await mountView({ find_duplicates: () => ({ groups: [], pictures: 5, skipped: 0 }) })
  expect(view.get('.duplicates-empty').text()).toBe('没有找到重复的图片')
  expect(view.get('.duplicates-summary').text()).toBe('查找了 5 张图片')
})

test('a failed search says why', async () => {
  const { view } = await mountView({ find_duplicates: () => Promise.reject('Folder does not exist') })
  expect(view.get('.duplicates-error').text()).toBe('查找失败：Folder does not exist')
})

test.each([
  [
    'all went',
    () => null,
    '已保留「海边 小_taged_夏天_旅行.jpg」，其余 1 张已移到回收站，并带上了标签 旅行',
    'info',
    0,
  ],
  [
    'one stayed',
    () => {
      throw '无法移到回收站，图片仍在原处：Permission denied (os error 13)'
    },
    '1 张没有移走：「海边.png」无法移到回收站，图片仍在原处：Permission denied (os error 13)',
    'error',
    1,
  ],
])('keeping one when %s tells what happened', async (_, trash, text, kind, groupsLeft) => {
  const { view, sent } = await mountView({
    find_duplicates: () => ({ groups: [photoPair], pictures: 2, skipped: 0 }),
    trash_picture: trash,
    rename_with_tags: () => '/memes/海边 小_taged_夏天_旅行.jpg',
  })
  await view.findAll('.card-keep button')[1]!.trigger('click')
  await flushPromises()
  expect(sent.find((command) => command.name === 'trash_picture')!.args).toEqual({
    filePath: '/memes/海边.png',
    spareIdentity: '1:海边 小.jpg',
  })
  expect(useNoticeStore().current).toMatchObject({ text, kind })
  expect(view.findAll('.duplicate-group')).toHaveLength(groupsLeft)
  expect(view.find('.duplicates-empty').exists() && view.get('.duplicates-empty').text()).toBe(
    groupsLeft === 0 && '没有重复的图片了',
  )
  expect(view.get('.duplicates-summary').text()).toBe(
    groupsLeft === 0 ? '查找了 2 张图片' : '查找了 2 张图片，有 1 组重复：看起来相似 1 组',
  )
})

test('a kept name another picture holds: nothing moves and the notice says why', async () => {
  const { view, sent } = await mountView({
    find_duplicates: () => ({ groups: [photoPair], pictures: 2, skipped: 0 }),
    rename_with_tags: () => {
      throw 'Failed to rename file: File exists (os error 17)'
    },
  })
  await view.findAll('.card-keep button')[1]!.trigger('click')
  await flushPromises()
  expect(namesOf(sent)).not.toContain('trash_picture')
  expect(useNoticeStore().current).toMatchObject({
    text: '「海边 小.jpg」无法改名为「海边 小_taged_夏天_旅行.jpg」：已有同名文件，没有移走任何图片',
    kind: 'error',
  })
  expect(view.findAll('.duplicate-group')).toHaveLength(1)
})

test('Ctrl+Z after a keep brings the others back from the trash and shows the group again', async () => {
  const { view, sent } = await mountView({
    find_duplicates: () => ({ groups: [photoPair], pictures: 2, skipped: 0 }),
    trash_picture: () => 'trashed 海边',
    rename_with_tags: () => '/memes/海边 小_taged_夏天_旅行.jpg',
    restore_trashed: (args) => (args.filePaths as string[]).map((path) => ({ path, identity: 'trashed 海边' })),
    restore_names: () => [{ path: '/memes/海边 小.jpg', identity: 'x' }],
  })
  await view.findAll('.card-keep button')[1]!.trigger('click')
  await flushPromises()
  expect(view.findAll('.duplicate-group')).toHaveLength(0)

  window.dispatchEvent(new KeyboardEvent('keydown', { key: 'z', ctrlKey: true, cancelable: true }))
  await flushPromises()

  expect(sent.find((command) => command.name === 'restore_trashed')!.args).toEqual({
    filePaths: ['/memes/海边.png'],
    identities: ['trashed 海边'],
  })
  expect(useNoticeStore().current?.text).toBe('已撤销：保留「海边 小.jpg」')
  expect(view.findAll('.duplicate-group')).toHaveLength(1)
})

test('many groups are shown thirty at a time', async () => {
  const groups = Array.from({ length: 45 }, (_, i) => ({
    kind: 'identical' as const,
    pictures: [picture(`${i}.gif`, 10), picture(`${i} (2).gif`, 10)],
  }))
  const { view } = await mountView({ find_duplicates: () => ({ groups, pictures: 90, skipped: 0 }) })
  expect(view.findAll('.duplicate-group')).toHaveLength(30)
  await view.get('.duplicates-more button').trigger('click')
  expect(view.findAll('.duplicate-group')).toHaveLength(45)
  expect(view.find('.duplicates-more').exists()).toBe(false)
})

test('a group of thousands draws its pictures a page at a time', async () => {
  const groups = Array.from({ length: 50 }, (_, g) => ({
    kind: 'identical' as const,
    pictures: Array.from({ length: 2000 }, (_, i) => picture(`${g}-${i}.png`, 10)),
  }))
  const { view } = await mountView({ find_duplicates: () => ({ groups, pictures: 100_000, skipped: 0 }) })
  const first = () => view.findAll('.duplicate-group')[0]!
  expect(view.findAll('.duplicate-group')).toHaveLength(30)
  expect(view.findAll('.duplicate-card')).toHaveLength(30 * 24)
  expect(first().get('.group-title').text()).toBe('完全相同 · 2000 张')
  expect(first().get('.group-more').text()).toBe('再显示 24 张（共 2000 张）')
  await first().get('.group-more button').trigger('click')
  expect(first().findAll('.duplicate-card')).toHaveLength(48)
  expect(view.findAll('.duplicate-group')[1]!.findAll('.duplicate-card')).toHaveLength(24)
  // a new search starts each group at its first page again
  await view.get('.duplicates-start button').trigger('click')
  await flushPromises()
  expect(first().findAll('.duplicate-card')).toHaveLength(24)
})

test('a picture with other names in the folder shows them', async () => {
  const target = { ...picture('cat_taged_猫.png', 900, ['猫']), other_names: ['hard.png', 'link.png'] }
  const { view } = await mountView({
    find_duplicates: () => ({
      groups: [{ kind: 'identical', pictures: [target, picture('副本.png', 900)] }],
      pictures: 2,
      skipped: 0,
    }),
  })
  const cards = view.findAll('.duplicate-card')
  expect(cards[0]!.get('.card-other-names').text()).toBe('又名 hard.png、link.png')
  expect(cards[1]!.find('.card-other-names').exists()).toBe(false)
})

test('leaving the view stops the search; stopping by the button does too', async () => {
  const { view, sent } = await mountView({ find_duplicates: () => new Promise(() => {}) })
  await view.get('.duplicates-stop button').trigger('click')
  expect(namesOf(sent)).toEqual(['find_duplicates', 'cancel_duplicates'])
  await view.get('.duplicates-start button').trigger('click')
  wrapper!.unmount()
  wrapper = undefined
  expect(namesOf(sent)).toEqual(['find_duplicates', 'cancel_duplicates', 'find_duplicates', 'cancel_duplicates'])
})

test('without a folder the view goes to the welcome page', async () => {
  const { sent, router } = await mountView({}, null)
  expect(router.currentRoute.value.path).toBe('/')
  expect(sent).toEqual([])
})
