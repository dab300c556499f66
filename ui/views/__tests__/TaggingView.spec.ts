import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia, setActivePinia, type Pinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { createMemoryHistory, type Router } from 'vue-router'
import { widgetKit } from '@/components/kit'
import { createAppRouter } from '@/router'
import { invokeCommand } from '@/bridge/client'
import { useMemeStore } from '@/stores/memes'
import type { MemeFile } from '@/domain/records'
import { useSettingsStore } from '@/stores/settings'
import {
  deferred,
  fakeBackend,
  identityOf,
  namesOf,
  renamedPath,
  type CommandHandler,
  type SentCommand,
} from '@/test/commands'
import TaggingView from '@/views/TaggingView.vue'

vi.mock('@/bridge/client', () => ({
  invokeCommand: vi.fn(),
  localFileUrl: (path: string) => `asset://localhost/${encodeURIComponent(path)}`,
}))

function meme(name: string, tags: string[] = []): MemeFile {
  return { name, path: `/memes/${name}`, is_tagged: tags.length > 0, tags }
}

function untagged(count: number): MemeFile[] {
  return Array.from({ length: count }, (_, i) => meme(`p${i + 1}.png`))
}

let pinia: Pinia
let alertSpy: ReturnType<typeof vi.fn>
let errorSpy: ReturnType<typeof vi.spyOn>
let wrapper: VueWrapper | undefined

beforeEach(() => {
  pinia = createPinia()
  setActivePinia(pinia)
  vi.mocked(invokeCommand).mockReset()
  alertSpy = vi.fn()
  vi.stubGlobal('alert', alertSpy)
  errorSpy = vi.spyOn(console, 'error').mockImplementation(() => {})
})

afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
  vi.unstubAllGlobals()
})

interface Mounted {
  view: VueWrapper
  router: Router
  sent: SentCommand[]
}

async function mountView(
  files: MemeFile[] | null,
  {
    vocabulary = ['a', 'b', 'c'],
    handlers = {},
    path = '/tagging',
  }: { vocabulary?: string[]; handlers?: Record<string, CommandHandler>; path?: string } = {},
): Promise<Mounted> {
  const sent = fakeBackend({
    scan_folder: () => files!.map((file) => ({ ...file, tags: [...file.tags] })),
    rename_with_tags: renamedPath,
    save_tags: () => null,
    ...handlers,
  })
  useMemeStore().allTags = [...vocabulary]
  if (files) useSettingsStore().folderPath = '/memes'
  const router = createAppRouter(createMemoryHistory())
  await router.push(path)
  await router.isReady()
  const view = mount(TaggingView, { attachTo: document.body, global: { plugins: [pinia, router, widgetKit] } })
  wrapper = view
  await flushPromises()
  return { view, router, sent }
}

async function press(key: string) {
  window.dispatchEvent(new KeyboardEvent('keydown', { key, cancelable: true }))
  await flushPromises()
}

const counter = (view: VueWrapper) => view.find('.card-counter').text()
const shownName = (view: VueWrapper) => view.get('.card-image').attributes('alt')
const chosen = (view: VueWrapper) => view.findAll('.tag-input-pill').map((pill) => pill.text().replace('×', ''))
const categoryLabels = (view: VueWrapper) => view.findAll('.tagging-categories .ow-btn').map((b) => b.text())
const button = (view: VueWrapper, text: string) =>
  view.findAll('.ow-btn').find((candidate) => candidate.text() === text)
const chip = (view: VueWrapper, tag: string) => view.findAll('.tag-chip').find((c) => c.text() === tag)!

async function clickButton(view: VueWrapper, text: string) {
  const found = button(view, text)
  if (!found) throw new Error(`no button ${text}`)
  await found.trigger('click')
  await flushPromises()
}

async function chooseCategory(view: VueWrapper, label: string) {
  await view
    .findAll('.tagging-categories .ow-btn')
    .find((b) => b.text().startsWith(label))!
    .trigger('click')
  await flushPromises()
}

describe('entry', () => {
  test('without a folder, or with an empty one, it shows 没有表情包 and a way to the search view', async () => {
    for (const files of [null, []]) {
      const { view, router, sent } = await mountView(files)
      expect(view.get('.tagging-empty-title').text()).toBe('没有表情包')
      expect(view.get('.tagging-empty-text').text()).toBe('文件夹中没有表情包，请选择其他文件夹')
      expect(namesOf(sent).filter((name) => name === 'scan_folder')).toHaveLength(files ? 1 : 0)
      await clickButton(view, '搜索')
      expect(router.currentRoute.value.path).toBe('/gallery')
      view.unmount()
    }
  })

  test('opened on a kept picture, the card shows it among all pictures; the next one opens it afresh', async () => {
    const files = [meme('t_taged_a.png', ['a']), ...untagged(4)]
    const { view, router, sent } = await mountView(files, { path: '/tagging?picture=/memes/t_taged_a.png' })
    expect(shownName(view)).toBe('t_taged_a.png')
    expect(counter(view)).toBe('1 / 5')
    expect(view.findAll('.tagging-categories .ow-btn-wrapper--primary').map((b) => b.text())).toEqual(['全部 (5)'])

    await press('ArrowRight')
    await router.push('/tagging?picture=/memes/p3.png')
    await flushPromises()
    expect(shownName(view)).toBe('p3.png')
    expect(counter(view)).toBe('1 / 5')
    expect(namesOf(sent).filter((name) => name === 'scan_folder')).toHaveLength(2)

    await chooseCategory(view, '未打标签')
    expect(shownName(view)).toBe('p1.png')
  })

  test('shows the loading indicator while the scan runs, then the untagged pictures', async () => {
    const scan = deferred<MemeFile[]>()
    const { view } = await mountView([], { handlers: { scan_folder: () => scan.promise } })
    expect(view.find('.ow-loading').exists()).toBe(true)
    scan.resolve([meme('t_taged_a.png', ['a']), ...untagged(12)])
    await flushPromises()
    expect(view.find('.ow-loading').exists()).toBe(false)
    expect(view.get('.tagging-title').text()).toBe('打标签')
    expect(categoryLabels(view)).toEqual(['全部 (13)', '已打标签 (1)', '未打标签 (12)'])
    expect(view.findAll('.tagging-categories .ow-btn-wrapper--primary').map((b) => b.text())).toEqual(['未打标签 (12)'])
    expect(counter(view)).toBe('1 / 12')
    expect(shownName(view)).toBe('p1.png')
    expect(view.get('.card-image').attributes('src')).toBe('asset://localhost/%2Fmemes%2Fp1.png')
    expect(view.get('.card-label').text()).toBe('选择标签')
  })

  test('entered while the search view still scans, it shows only its own newer listing, which no older one replaces', async () => {
    const scans = [deferred<MemeFile[]>(), deferred<MemeFile[]>()]
    let next = 0
    const handlers = { scan_folder: () => scans[next++]!.promise }
    fakeBackend({ ...handlers, save_tags: () => null })
    useSettingsStore().folderPath = '/memes'
    const searchScan = useMemeStore().scanFolder('/memes')
    const { view } = await mountView(untagged(3), { handlers })
    scans[0]!.resolve(untagged(3))
    await searchScan
    await flushPromises()
    expect(view.find('.ow-loading').exists()).toBe(true)
    scans[1]!.resolve(untagged(3))
    await flushPromises()
    await chip(view, 'a').trigger('click')
    expect(chosen(view)).toEqual(['a'])
    expect(counter(view)).toBe('1 / 3')
  })

  test('a failed scan says so and leaves the working list empty', async () => {
    const { view } = await mountView([], {
      handlers: {
        scan_folder: () => {
          throw 'Folder does not exist'
        },
      },
    })
    expect(alertSpy).toHaveBeenCalledWith('加载文件失败，请重试')
    expect(errorSpy).toHaveBeenCalledWith('Failed to load files:', 'Folder does not exist')
    expect(view.get('.tagging-none').text()).toBe('当前分类没有表情包')
    expect(categoryLabels(view)).toEqual(['全部 (0)', '已打标签 (0)', '未打标签 (0)'])
  })
})

describe('save and next', () => {
  test('in 未打标签 each save shows the next untagged picture with nothing chosen, to the end', async () => {
    const { view, sent } = await mountView(untagged(5))
    await chip(view, 'b').trigger('click')
    await chip(view, 'a').trigger('click')
    expect(chosen(view)).toEqual(['b', 'a'])
    await press('Enter')
    expect(sent.find((c) => c.name === 'rename_with_tags')!.args).toEqual({
      filePath: '/memes/p1.png',
      tags: ['b', 'a'],
    })
    expect(counter(view)).toBe('1 / 4')
    expect(shownName(view)).toBe('p2.png')
    expect(chosen(view)).toEqual([])
    expect(button(view, '保存并下一个 (Enter)')!.attributes('disabled')).toBeDefined()

    for (let left = 4; left > 0; left--) {
      await chip(view, 'c').trigger('click')
      await press('Enter')
    }
    expect(view.find('.tagging-card').exists()).toBe(false)
    expect(view.get('.tagging-none').text()).toBe('当前分类没有表情包')
    expect(categoryLabels(view)).toEqual(['全部 (5)', '已打标签 (5)', '未打标签 (0)'])
    expect(useMemeStore().allFiles.map((file) => file.name)).toEqual([
      'p1_taged_b_a.png',
      'p2_taged_c.png',
      'p3_taged_c.png',
      'p4_taged_c.png',
      'p5_taged_c.png',
    ])
  })

  test('完成 on the last untagged picture after skips shows the last picture still untagged', async () => {
    const { view } = await mountView(untagged(5))
    for (let i = 0; i < 4; i++) await clickButton(view, '跳过')
    expect(counter(view)).toBe('5 / 5')
    await chip(view, 'a').trigger('click')
    await clickButton(view, '完成')
    expect(counter(view)).toBe('4 / 4')
    expect(shownName(view)).toBe('p4.png')
  })

  test('in 全部 a single picture saved ends the pass in the search view', async () => {
    const { view, router } = await mountView([meme('only.gif')])
    await chooseCategory(view, '全部')
    expect(view.get('.card-gif').text()).toBe('GIF')
    await chip(view, 'a').trigger('click')
    await clickButton(view, '完成')
    expect(router.currentRoute.value.path).toBe('/gallery')
  })

  test('in 全部 the saved picture leaves the list and the next one shows', async () => {
    const { view } = await mountView(untagged(3))
    await chooseCategory(view, '全部')
    await chip(view, 'a').trigger('click')
    await press('Enter')
    expect(counter(view)).toBe('1 / 2')
    expect(shownName(view)).toBe('p2.png')
  })

  test('in 全部 each save moves on to the picture after the saved one, never back', async () => {
    const { view, router } = await mountView(untagged(3))
    await chooseCategory(view, '全部')
    for (const [next, count] of [
      ['p2.png', '1 / 2'],
      ['p3.png', '1 / 1'],
    ]) {
      await chip(view, 'a').trigger('click')
      await press('Enter')
      expect(shownName(view)).toBe(next)
      expect(counter(view)).toBe(count)
    }
    await chip(view, 'b').trigger('click')
    await press('Enter')
    expect(router.currentRoute.value.path).toBe('/gallery')
  })

  test('in 全部 a save after skipping keeps going forward past the saved pictures', async () => {
    const { view } = await mountView(untagged(4))
    await chooseCategory(view, '全部')
    await chip(view, 'a').trigger('click')
    await press('Enter') // p1 saved: p2 of p2..p4
    await press('ArrowRight')
    await chip(view, 'a').trigger('click')
    await press('Enter') // p3 saved: p4 of p2, p4
    expect(shownName(view)).toBe('p4.png')
    expect(counter(view)).toBe('2 / 2')
    await press('ArrowLeft')
    expect(shownName(view)).toBe('p2.png')
  })

  test('跳过 on the last picture ends the pass; → there does nothing', async () => {
    const { view, router } = await mountView(untagged(2))
    await press('ArrowRight')
    expect(counter(view)).toBe('2 / 2')
    await press('ArrowRight')
    await press('ArrowDown')
    expect(counter(view)).toBe('2 / 2')
    expect(router.currentRoute.value.path).toBe('/tagging')
    await press('ArrowUp')
    await press('ArrowLeft')
    expect(counter(view)).toBe('1 / 2')
    await clickButton(view, '跳过')
    await clickButton(view, '跳过')
    expect(router.currentRoute.value.path).toBe('/gallery')
  })

  test('Enter with nothing chosen does nothing', async () => {
    const { view, sent } = await mountView(untagged(2))
    await press('Enter')
    expect(namesOf(sent)).not.toContain('rename_with_tags')
    expect(counter(view)).toBe('1 / 2')
  })

  test('a failed save keeps the picture and its selection and says so', async () => {
    const { view } = await mountView(untagged(3), {
      handlers: {
        rename_with_tags: () => {
          throw 'Failed to rename file: Permission denied (os error 13)'
        },
      },
    })
    await chip(view, 'c').trigger('click')
    await chip(view, 'a').trigger('click')
    await press('Enter')
    expect(alertSpy).toHaveBeenCalledWith('保存失败，请重试')
    expect(errorSpy).toHaveBeenCalledWith(
      'Failed to save tags:',
      'Failed to rename file: Permission denied (os error 13)',
    )
    expect(counter(view)).toBe('1 / 3')
    expect(chosen(view)).toEqual(['c', 'a'])
    expect(button(view, '保存并下一个 (Enter)')!.attributes('disabled')).toBeUndefined()
  })

  test('while a save runs the buttons are disabled and a second Enter sends nothing', async () => {
    const rename = deferred<string>()
    const { view, sent } = await mountView(untagged(3), { handlers: { rename_with_tags: () => rename.promise } })
    await chip(view, 'a').trigger('click')
    await press('Enter')
    await press('Enter')
    expect(namesOf(sent).filter((name) => name === 'rename_with_tags')).toHaveLength(1)
    expect(button(view, '保存中...')!.attributes('disabled')).toBeDefined()
    expect(button(view, '跳过')!.attributes('disabled')).toBeDefined()
    rename.resolve('/memes/p1_taged_a.png')
    await flushPromises()
    expect(counter(view)).toBe('1 / 2')
  })
})

describe('edit mode and keys', () => {
  const tagged = () => [meme('x_taged_a_b.png', ['a', 'b']), meme('y_taged_c.png', ['c']), meme('z.png')]

  test('E on a tagged picture edits its tags; Escape and the arrows leave without saving', async () => {
    const { view, sent } = await mountView(tagged())
    await chooseCategory(view, '全部')
    expect(view.findAll('.card-tag').map((tag) => tag.text())).toEqual(['a', 'b'])
    expect(view.find('.tag-input').exists()).toBe(false)

    for (const leave of ['Escape', 'ArrowRight']) {
      await press('e')
      expect(view.get('.card-label').text()).toBe('编辑标签')
      expect(chosen(view)).toEqual(['a', 'b'])
      expect(button(view, '更新标签')).toBeDefined()
      expect(button(view, '取消')).toBeDefined()
      await press(leave)
      expect(view.find('.tag-input').exists()).toBe(false)
    }
    expect(counter(view)).toBe('2 / 3')
    await press('E')
    await press('ArrowLeft')
    expect(counter(view)).toBe('1 / 3')
    expect(view.find('.tag-input').exists()).toBe(false)
    expect(namesOf(sent)).not.toContain('rename_with_tags')
  })

  test('更新标签 renames the picture, which stays current with its new tags', async () => {
    const { view, sent } = await mountView(tagged())
    await chooseCategory(view, '已打标签')
    await clickButton(view, '编辑标签')
    await chip(view, 'a').trigger('click')
    await chip(view, 'c').trigger('click')
    await press('Enter')
    expect(sent.find((c) => c.name === 'rename_with_tags')!.args).toEqual({
      filePath: '/memes/x_taged_a_b.png',
      tags: ['b', 'c'],
    })
    expect(counter(view)).toBe('1 / 2')
    expect(shownName(view)).toBe('x_taged_b_c.png')
    expect(view.findAll('.card-tag').map((tag) => tag.text())).toEqual(['b', 'c'])
    expect(view.find('.tag-input').exists()).toBe(false)
  })

  test('an empty selection disables 更新标签 and Enter asks for a tag', async () => {
    const { view, sent } = await mountView(tagged())
    await chooseCategory(view, '全部')
    await press('e')
    await chip(view, 'a').trigger('click')
    await chip(view, 'b').trigger('click')
    expect(button(view, '更新标签')!.attributes('disabled')).toBeDefined()
    await press('Enter')
    expect(alertSpy).toHaveBeenCalledWith('请至少选择一个标签')
    expect(namesOf(sent)).not.toContain('rename_with_tags')
    expect(view.get('.card-label').text()).toBe('编辑标签')
  })

  test('a failed update keeps edit mode and its selection', async () => {
    const { view } = await mountView(tagged(), {
      handlers: {
        rename_with_tags: () => {
          throw 'File does not exist'
        },
      },
    })
    await chooseCategory(view, '全部')
    await press('e')
    await chip(view, 'c').trigger('click')
    await press('Enter')
    expect(alertSpy).toHaveBeenCalledWith('更新失败，请重试')
    expect(errorSpy).toHaveBeenCalledWith('Failed to update tags:', 'File does not exist')
    expect(view.get('.card-label').text()).toBe('编辑标签')
    expect(chosen(view)).toEqual(['a', 'b', 'c'])
  })

  test('E on an untagged picture opens the custom field with the focus; keys typed there stay there', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout'] })
    try {
      const { view } = await mountView(untagged(2))
      await press('e')
      vi.advanceTimersByTime(50)
      const field = view.get('.tag-input-custom')
      expect(document.activeElement).toBe(field.element)
      for (const key of ['e', 'ArrowRight', 'Enter']) await field.trigger('keydown', { key })
      expect(counter(view)).toBe('1 / 2')
      expect(view.find('.tag-input-custom').exists()).toBe(true)
    } finally {
      vi.useRealTimers()
    }
  })

  test('a picture that fails to load shows 无法预览此文件, the next one shows normally', async () => {
    const { view } = await mountView(untagged(3))
    await view.get('.card-image').trigger('error')
    expect(view.get('.card-no-preview').text()).toBe('无法预览此文件')
    expect(view.find('.card-image').exists()).toBe(false)
    await press('ArrowRight')
    expect(shownName(view)).toBe('p2.png')
    await view.get('.card-image').trigger('error')
    await chip(view, 'a').trigger('click')
    await press('Enter')
    expect(shownName(view)).toBe('p3.png')
  })

  test('switching from 未打标签 at position 7 to 全部 shows the eighth picture of all', async () => {
    const files = [meme('t1_taged_a.png', ['a']), meme('t2_taged_a.png', ['a']), ...untagged(10)]
    const { view } = await mountView(files)
    for (let i = 0; i < 7; i++) await press('ArrowDown')
    expect(counter(view)).toBe('8 / 10')
    await chooseCategory(view, '全部')
    expect(counter(view)).toBe('8 / 12')
    expect(shownName(view)).toBe('p6.png')
    await chooseCategory(view, '已打标签')
    expect(counter(view)).toBe('2 / 2')
  })
})

describe('Delete on the card', () => {
  test.each(['未打标签', '全部'])(
    'in %s the picture goes to the trash and the next one takes its place; after the last the category is empty',
    async (category) => {
      const { view, sent } = await mountView(untagged(2), { handlers: { trash_picture: () => null } })
      await chooseCategory(view, category)
      await press('Delete')
      expect(sent.filter((c) => c.name === 'trash_picture').map((c) => c.args)).toEqual([{ filePath: '/memes/p1.png' }])
      expect(counter(view)).toBe('1 / 1')
      expect(shownName(view)).toBe('p2.png')
      await press('Delete')
      expect(view.find('.tagging-none').text()).toBe('当前分类没有表情包')
    },
  )

  test('Ctrl+Z after it brings the picture back from the trash, not an older save', async () => {
    const { useNoticeStore } = await import('@/stores/notice')
    const { view, sent } = await mountView(untagged(3), {
      handlers: {
        trash_picture: () => 'trashed p2',
        restore_trashed: (args) => (args.filePaths as string[]).map((path) => ({ path, identity: 'trashed p2' })),
      },
    })
    await chip(view, 'a').trigger('click')
    await press('Enter')
    expect(shownName(view)).toBe('p2.png')
    await press('Delete')
    expect(shownName(view)).toBe('p3.png')

    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'z', ctrlKey: true, cancelable: true }))
    await flushPromises()

    expect(namesOf(sent)).not.toContain('restore_names')
    expect(sent.find((c) => c.name === 'restore_trashed')?.args).toEqual({
      filePaths: ['/memes/p2.png'],
      identities: ['trashed p2'],
    })
    expect(useNoticeStore().current?.text).toBe('已撤销：删除「p2.png」')
    expect(counter(view)).toBe('1 / 2')
  })

  test('a refusal keeps the picture on the card', async () => {
    const { view } = await mountView(untagged(2), {
      handlers: {
        trash_picture: () => {
          throw '无法移到回收站，图片仍在原处：x'
        },
      },
    })
    await press('Delete')
    expect(counter(view)).toBe('1 / 2')
    expect(shownName(view)).toBe('p1.png')
  })
})

describe('Ctrl+Z', () => {
  test("takes back the last save: the picture is untagged again and on the card; in a field holding text it is the field's", async () => {
    const { useNoticeStore } = await import('@/stores/notice')
    const { view, sent } = await mountView(untagged(2), {
      handlers: {
        restore_names: (args) =>
          (args.filePaths as string[]).map((_, i) => ({ path: `/memes/${(args.names as string[])[i]}` })),
      },
    })
    await chip(view, 'a').trigger('click')
    await press('Enter')
    expect(shownName(view)).toBe('p2.png')

    const field = document.createElement('input')
    field.value = 'typed'
    document.body.appendChild(field)
    field.dispatchEvent(new KeyboardEvent('keydown', { key: 'z', ctrlKey: true, bubbles: true, cancelable: true }))
    await flushPromises()
    expect(namesOf(sent)).not.toContain('restore_names')
    field.remove()

    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'z', ctrlKey: true, cancelable: true }))
    await flushPromises()
    expect(sent.find((c) => c.name === 'restore_names')?.args).toEqual({
      filePaths: ['/memes/p1_taged_a.png'],
      names: ['p1.png'],
      identities: [identityOf('/memes/p1.png')],
    })
    expect(counter(view)).toBe('1 / 2')
    expect(useNoticeStore().current?.text).toBe('已撤销：保存标签')

    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'z', ctrlKey: true, cancelable: true }))
    await flushPromises()
    expect(useNoticeStore().current?.text).toBe('没有可撤销的操作')
  })
})

describe('the live folder', () => {
  test('the card keeps its picture while others come and go, the counts follow; the shown one gone, the next is shown', async () => {
    const { view } = await mountView([meme('p1.png'), meme('p2.png'), meme('t_taged_a.png', ['a'])])
    await chooseCategory(view, '全部')
    await press('ArrowRight')
    const store = useMemeStore()
    const record = (name: string, tags: string[] = []) => ({ ...meme(name, tags), is_tagged: name.includes('taged') })
    const shown = shownName(view)
    expect(shown).toBe('p2.png')
    store.applyFolderChange({
      folder: '/memes',
      renamed: [],
      removed: [],
      added: [record('new.png'), record('n_taged_b.png', ['b'])],
    })
    await flushPromises()
    expect(shownName(view)).toBe(shown)
    expect(categoryLabels(view)).toEqual(['全部 (5)', '已打标签 (2)', '未打标签 (3)'])

    store.applyFolderChange({ folder: '/memes', renamed: [], removed: [`/memes/${shown}`], added: [] })
    await flushPromises()
    expect(shownName(view)).toBe('t_taged_a.png')
    expect(categoryLabels(view)[0]).toBe('全部 (4)')
  })
})
