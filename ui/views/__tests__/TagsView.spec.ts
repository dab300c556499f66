import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia, setActivePinia, type Pinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { widgetKit } from '@/components/kit'
import { TAG_PALETTE, tagColor } from '@/domain/tagColor'
import { invokeCommand } from '@/bridge/client'
import { useMemeStore } from '@/stores/memes'
import { useNoticeStore } from '@/stores/notice'
import type { MemeFile } from '@/domain/records'
import {
  batchOf,
  deferred,
  fakeBackend,
  namesOf,
  renamesOf,
  type CommandHandler,
  type SentCommand,
} from '@/test/commands'
import { showOn } from '@/test/platform'
import TagsView from '@/views/TagsView.vue'

vi.mock('@/bridge/client', () => ({ invokeCommand: vi.fn(), localFileUrl: vi.fn() }))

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
  showOn('linux')
})

function meme(name: string, tags: string[]): MemeFile {
  return { name, path: `/memes/${name}`, is_tagged: tags.length > 0, tags }
}

async function mountView(
  vocabulary: string[],
  { files = [], handlers = {} }: { files?: MemeFile[]; handlers?: Record<string, CommandHandler> } = {},
): Promise<{ view: VueWrapper; sent: SentCommand[] }> {
  const memes = useMemeStore()
  if (files.length > 0) {
    fakeBackend({ scan_folder: () => files, save_tags: () => null })
    await memes.scanFolder('/memes')
  }
  memes.allTags = [...vocabulary]
  const sent = fakeBackend({ save_tags: () => null, ...handlers })
  const view = mount(TagsView, { attachTo: document.body, global: { plugins: [pinia, widgetKit] } })
  wrapper = view
  return { view, sent }
}

const pills = (view: VueWrapper) => view.findAll('.tag-item')
const names = (view: VueWrapper) => view.findAll('.tag-name').map((name) => name.text())
const deleteButton = (view: VueWrapper, tag: string) =>
  pills(view)
    .find((pill) => pill.get('.tag-name').text() === tag)!
    .get('.tag-delete')

describe('tag colours', () => {
  test.each([
    ['开心', '#22c55e'],
    ['abc', '#ec4899'],
    // h leaves the 32-bit range here; a hash cut to 32 bits at every step would give index 1
    ['abcdefg', '#ef4444'],
    ['', '#ef4444'],
  ])('%j is drawn in %s', async (tag, colour) => {
    expect(tagColor(tag)).toBe(colour)
  })

  test('the pills carry their colours in the vocabulary order', async () => {
    const { view } = await mountView(['abc', '开心'])
    expect(names(view)).toEqual(['abc', '开心'])
    // happy-dom keeps the colour as written
    expect(pills(view).map((pill) => pill.attributes('style'))).toEqual([
      `background-color: ${TAG_PALETTE[15]};`,
      `background-color: ${TAG_PALETTE[5]};`,
    ])
    expect(view.get('.tag-delete').attributes('title')).toBe('删除标签')
  })
})

describe('adding', () => {
  test.each([
    ['Enter released in the field', (view: VueWrapper) => view.get('.tag-input').trigger('keyup', { key: 'Enter' })],
    ['添加', (view: VueWrapper) => view.get('.ow-btn').trigger('click')],
  ])('%s adds the trimmed tag at its sorted place and puts the focus back', async (_case, add) => {
    const { view, sent } = await mountView(['a', 'c'])
    const field = view.get('.tag-input')
    await field.setValue('  b ')
    ;(view.get('.ow-btn').element as HTMLElement).focus()
    await add(view)
    await flushPromises()
    expect(names(view)).toEqual(['a', 'b', 'c'])
    expect(sent).toEqual([{ name: 'save_tags', args: { tags: ['a', 'b', 'c'] } }])
    expect((field.element as HTMLInputElement).value).toBe('')
    expect(document.activeElement).toBe(field.element)
  })

  test('blanks only add nothing and stay in the field; a known tag empties the field and saves nothing', async () => {
    const { view, sent } = await mountView(['开心'])
    const field = view.get('.tag-input')
    await field.setValue('   ')
    await field.trigger('keyup', { key: 'Enter' })
    expect((field.element as HTMLInputElement).value).toBe('   ')
    await field.setValue(' 开心 ')
    await field.trigger('keyup', { key: 'Enter' })
    await flushPromises()
    expect((field.element as HTMLInputElement).value).toBe('')
    expect(names(view)).toEqual(['开心'])
    expect(namesOf(sent)).toEqual([])
  })

  test('an input method: the committed text is added, not the Enter that committed it', async () => {
    const { view } = await mountView([])
    const field = view.get('.tag-input')
    const input = field.element as HTMLInputElement
    await field.trigger('compositionstart')
    input.value = 'xin'
    await field.trigger('input', { isComposing: true })
    input.value = '新'
    await field.trigger('compositionend', { data: '新' })
    await field.trigger('keydown', { key: 'Enter', isComposing: true })
    await field.trigger('keyup', { key: 'Enter' })
    await flushPromises()
    expect(names(view)).toEqual([])
    expect(input.value).toBe('新')
    await field.trigger('keydown', { key: 'Enter' })
    await field.trigger('keyup', { key: 'Enter' })
    await flushPromises()
    expect(names(view)).toEqual(['新'])
  })

  test.each([
    ['the word is still composed at the click', false],
    ['the press itself ended the composition, keeping its raw letters', true],
  ])('添加 pressed while a word is composed adds nothing: %s', async (_case, endsOnPress) => {
    const { view, sent } = await mountView([])
    const field = view.get('.tag-input')
    const input = field.element as HTMLInputElement
    input.focus()
    await field.trigger('compositionstart')
    input.value = 'xin xian'
    await field.trigger('input', { isComposing: true })
    const add = view.get('.ow-btn')
    const press = new MouseEvent('mousedown', { bubbles: true, cancelable: true })
    await new Promise((done) => setTimeout(done, 2))
    if (endsOnPress) await field.trigger('compositionend', { data: 'xin xian' })
    add.element.dispatchEvent(press)
    expect(press.defaultPrevented).toBe(true)
    await add.trigger('click')
    await flushPromises()
    expect(names(view)).toEqual([])
    expect(namesOf(sent)).toEqual([])
    expect(input.value).toBe(endsOnPress ? '' : 'xin xian')

    if (!endsOnPress) await field.trigger('compositionstart')
    input.value = '新鲜'
    await field.trigger('input', { isComposing: true })
    await field.trigger('compositionend', { data: '新鲜' })
    await new Promise((done) => setTimeout(done, 2))
    add.element.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, cancelable: true }))
    await add.trigger('click')
    await flushPromises()
    expect(names(view)).toEqual(['新鲜'])
  })

  test('an empty vocabulary shows the hint instead of pills', async () => {
    const { view } = await mountView([])
    expect(view.get('.tags-empty').text()).toBe('暂无标签，请在下方添加')
    expect(view.get('.tags-note').text()).toBe('提示：删除标签将从所有表情包中移除该标签')
  })
})

describe('deleting', () => {
  test('deletes at once; while it runs the pill shows its progress and every other delete is ignored', async () => {
    const files = [meme('a_taged_x.png', ['x']), meme('b_taged_x_y.png', ['x', 'y'])]
    const renamed = deferred<unknown>()
    const { view, sent } = await mountView(['x', 'y'], {
      files,
      handlers: { rename_batch: () => renamed.promise },
    })
    await deleteButton(view, 'x').trigger('click')
    await flushPromises()
    const deleting = () => pills(view).find((pill) => pill.classes('tag-item--deleting'))
    expect(deleting()?.get('.tag-name').text()).toBe('x')
    expect(deleting()?.get('.tag-progress').text()).toBe('0 / 2')

    await deleteButton(view, 'x').trigger('click')
    await deleteButton(view, 'y').trigger('click')
    await pills(view)[1]!.get('.tag-name').trigger('dblclick')
    expect(view.find('.tag-rename').exists()).toBe(false)
    renamed.resolve([{ path: '/memes/a_taged_.png' }, { path: '/memes/b_taged_y.png' }])
    await flushPromises()

    expect(names(view)).toEqual(['y'])
    expect(deleting()).toBeUndefined()
    expect(sent).toEqual([
      {
        name: 'rename_batch',
        args: {
          renames: [
            { filePath: '/memes/a_taged_x.png', tags: [] },
            { filePath: '/memes/b_taged_x_y.png', tags: ['y'] },
          ],
        },
      },
      { name: 'save_tags', args: { tags: ['y'] } },
    ])
    // the next delete is taken again
    await deleteButton(view, 'y').trigger('click')
    await flushPromises()
    expect(names(view)).toEqual([])
  })

  test('while an undo runs a delete is refused and says so', async () => {
    const restore = deferred<unknown>()
    const { view } = await mountView(['x', 'y'], {
      files: [meme('a_taged_x.png', ['x'])],
      handlers: { rename_with_tags: renamed, restore_names: () => restore.promise },
    })
    await useMemeStore().tagFile('/memes/a_taged_x.png', ['x', 'y'])
    const undoing = useMemeStore().undoLast()
    await flushPromises()
    await deleteButton(view, 'x').trigger('click')
    await flushPromises()
    expect(useNoticeStore().current).toMatchObject({ text: '正在撤销，请稍候', kind: 'error' })
    expect(names(view)).toContain('x')
    restore.resolve([{ path: '/memes/a_taged_x.png' }])
    await undoing
  })

  test('before any scan only the vocabulary loses the tag', async () => {
    const { view, sent } = await mountView(['x', 'y'])
    await deleteButton(view, 'x').trigger('click')
    await flushPromises()
    expect(names(view)).toEqual(['y'])
    expect(sent).toEqual([{ name: 'save_tags', args: { tags: ['y'] } }])
  })
})

describe('renaming', () => {
  const pillOf = (view: VueWrapper, tag: string) => pills(view).find((pill) => pill.text().startsWith(tag))!
  const renameField = (view: VueWrapper) => view.get('.tag-rename')

  async function startRename(view: VueWrapper, tag: string, text: string) {
    await pillOf(view, tag).get('.tag-name').trigger('dblclick')
    await flushPromises()
    await renameField(view).setValue(text)
  }

  test('a double-click turns the name into a field holding it; Enter renames the tag everywhere', async () => {
    const files = [meme('a_taged_x.png', ['x']), meme('b_taged_y_x.gif', ['y', 'x']), meme('c_taged_y.png', ['y'])]
    const { view, sent } = await mountView(['x', 'y'], { files, handlers: { rename_batch: batchOf(renamed) } })
    await pillOf(view, 'x').get('.tag-name').trigger('dblclick')
    await flushPromises()
    const field = renameField(view).element as HTMLInputElement
    expect(field.value).toBe('x')
    expect(document.activeElement).toBe(field)
    expect(field.selectionStart === 0 && field.selectionEnd === 1).toBe(true)

    await renameField(view).setValue(' 新 ')
    await renameField(view).trigger('keydown', { key: 'Enter' })
    await flushPromises()

    expect(view.find('.tag-rename').exists()).toBe(false)
    expect(names(view)).toEqual(['y', '新'])
    expect(renamesOf(sent)).toEqual([
      { filePath: '/memes/a_taged_x.png', tags: ['新'] },
      { filePath: '/memes/b_taged_y_x.gif', tags: ['y', '新'] },
    ])
    expect(sent.at(-1)).toEqual({ name: 'save_tags', args: { tags: ['y', '新'] } })
    expect(files.map((file) => file.name)).toEqual(['a_taged_新.png', 'b_taged_y_新.gif', 'c_taged_y.png'])
  })

  test('a name that already is a tag merges the two: a picture carrying both keeps one, at the place of the first', async () => {
    const files = [meme('a_taged_x_z_y.png', ['x', 'z', 'y']), meme('b_taged_y_x.png', ['y', 'x'])]
    const { view, sent } = await mountView(['x', 'y', 'z'], { files, handlers: { rename_batch: batchOf(renamed) } })
    await startRename(view, 'x', 'y')
    await renameField(view).trigger('keydown', { key: 'Enter' })
    await flushPromises()
    expect(names(view)).toEqual(['y', 'z'])
    expect(renamesOf(sent)).toEqual([
      { filePath: '/memes/a_taged_x_z_y.png', tags: ['y', 'z'] },
      { filePath: '/memes/b_taged_y_x.png', tags: ['y'] },
    ])
  })

  test.each([
    ['Escape', (field: DOMWrapperLike) => field.trigger('keydown', { key: 'Escape' })],
    ['leaving the field', (field: DOMWrapperLike) => field.trigger('blur')],
    [
      'Enter with the old name',
      async (field: DOMWrapperLike) => {
        await field.setValue('x')
        await field.trigger('keydown', { key: 'Enter' })
      },
    ],
    [
      'Enter with blanks only',
      async (field: DOMWrapperLike) => {
        await field.setValue('  ')
        await field.trigger('keydown', { key: 'Enter' })
      },
    ],
  ])('%s cancels: nothing is renamed', async (_case, cancel) => {
    const { view, sent } = await mountView(['x'], { files: [meme('a_taged_x.png', ['x'])] })
    await startRename(view, 'x', 'other')
    await cancel(renameField(view))
    await flushPromises()
    expect(view.find('.tag-rename').exists()).toBe(false)
    expect(names(view)).toEqual(['x'])
    expect(sent).toEqual([])
  })

  test('while the rename runs the pill shows its progress and no other pass starts', async () => {
    const files = [meme('a_taged_x.png', ['x']), meme('b_taged_y.png', ['y'])]
    const answer = deferred<unknown>()
    const { view, sent } = await mountView(['x', 'y'], { files, handlers: { rename_batch: () => answer.promise } })
    await startRename(view, 'x', 'w')
    await renameField(view).trigger('keydown', { key: 'Enter' })
    await flushPromises()
    const busy = pills(view).find((pill) => pill.classes('tag-item--deleting'))!
    expect(busy.get('.tag-name').text()).toBe('x')
    expect(busy.get('.tag-progress').text()).toBe('0 / 1')
    await deleteButton(view, 'y').trigger('click')
    await pillOf(view, 'y').get('.tag-name').trigger('dblclick')
    expect(view.find('.tag-rename').exists()).toBe(false)
    answer.resolve([{ path: '/memes/a_taged_w.png' }])
    await flushPromises()
    expect(names(view)).toEqual(['w', 'y'])
    expect(namesOf(sent)).toEqual(['rename_batch', 'save_tags'])
  })

  test.each([
    ['linux', 'a/b', '标签不能包含字符 “/”'],
    ['windows', 'a|b', '标签不能包含字符 “|”'],
    ['windows', '<猫>', '标签不能包含字符 “<”'],
    ['windows', 'a.', '标签不能以 “.” 结尾'],
  ] as const)(
    'on %s, %j is refused in the field with a message naming the character',
    async (platform, text, message) => {
      showOn(platform)
      const { view, sent } = await mountView(['x'], { files: [meme('a_taged_x.png', ['x'])] })
      await startRename(view, 'x', text)
      expect(view.get('.tags-error').text()).toBe(message)
      await renameField(view).trigger('keydown', { key: 'Enter' })
      await flushPromises()
      expect((renameField(view).element as HTMLInputElement).value).toBe(text)
      expect(sent).toEqual([])
      // the add field applies the same rules
      await renameField(view).trigger('keydown', { key: 'Escape' })
      await view.get('.tag-input').setValue(text)
      await view.get('.tag-input').trigger('keyup', { key: 'Enter' })
      await flushPromises()
      expect(view.get('.tags-error--add').text()).toBe(message)
      expect(names(view)).toEqual(['x'])
    },
  )

  test.each([
    ['Failed to rename file: File exists (os error 17)', '「a_taged_x.png」无法改名为「a_taged_w.png」：已有同名文件'],
    [
      'Failed to rename file: Permission denied (os error 13)',
      '「a_taged_x.png」改名失败：Failed to rename file: Permission denied (os error 13)',
    ],
  ])(
    'renames that fail are counted in a notice that says why the first failed (%s); the others are done',
    async (error, reason) => {
      const files = [meme('a_taged_x.png', ['x']), meme('b_taged_x.png', ['x'])]
      const { view } = await mountView(['x'], {
        files,
        handlers: {
          rename_batch: batchOf((args) => {
            if (args.filePath === '/memes/a_taged_x.png') throw error
            return renamed(args)
          }),
        },
      })
      await startRename(view, 'x', 'w')
      await renameField(view).trigger('keydown', { key: 'Enter' })
      await flushPromises()
      expect(files.map((file) => file.name)).toEqual(['a_taged_x.png', 'b_taged_w.png'])
      expect(useNoticeStore().current).toMatchObject({
        text: `1 个表情包改名失败（${reason}），它们仍带有标签“x”`,
        kind: 'error',
      })
    },
  )

  test('a rename that would make a name too long is refused before any rename, with the picture named', async () => {
    const { view, sent } = await mountView(['x'], { files: [meme('a_taged_x.png', ['x'])] })
    await startRename(view, 'x', 'y'.repeat(244))
    await renameField(view).trigger('keydown', { key: 'Enter' })
    await flushPromises()
    expect(useNoticeStore().current).toMatchObject({
      text: 'a_taged_x.png：标签太长：文件名会超出系统上限 1 个字节，请减少或缩短标签',
      kind: 'error',
    })
    expect(names(view)).toEqual(['x'])
    expect(sent).toEqual([])
  })
})

type DOMWrapperLike = ReturnType<VueWrapper['get']>

// What rename_batch answers for one picture: the tag part rebuilt after the marker.
function renamed(args: Record<string, unknown>): string {
  const path = args.filePath as string
  const dot = path.lastIndexOf('.')
  return `${path.slice(0, dot).split('_taged_')[0]}_taged_${(args.tags as string[]).join('_')}${path.slice(dot)}`
}
