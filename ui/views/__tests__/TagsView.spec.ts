import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia, setActivePinia, type Pinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { widgetKit } from '@/components/kit'
import { TAG_PALETTE, tagColor } from '@/components/tagColor'
import { invokeCommand } from '@/stores/client'
import { useMemeStore } from '@/stores/memes'
import type { MemeFile } from '@/stores/records'
import { deferred, fakeBackend, namesOf, type CommandHandler, type SentCommand } from '@/test/commands'
import TagsView from '@/views/TagsView.vue'

vi.mock('@/stores/client', () => ({ invokeCommand: vi.fn(), localFileUrl: vi.fn() }))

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
  pills(view).find((pill) => pill.get('.tag-name').text() === tag)!.get('.tag-delete')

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

  test('an empty vocabulary shows the hint instead of pills', async () => {
    const { view } = await mountView([])
    expect(view.get('.tags-empty').text()).toBe('暂无标签，请在下方添加')
    expect(view.get('.tags-note').text()).toBe('提示：删除标签将从所有表情包中移除该标签')
  })
})

describe('deleting', () => {
  test('deletes at once; while it runs the pill shows its progress and every other delete is ignored', async () => {
    const files = [meme('a_taged_x.png', ['x']), meme('b_taged_x_y.png', ['x', 'y'])]
    const renames = [deferred<string>(), deferred<string>()]
    let next = 0
    const { view, sent } = await mountView(['x', 'y'], {
      files,
      handlers: { rename_with_tags: () => renames[next++]!.promise },
    })
    await deleteButton(view, 'x').trigger('click')
    await flushPromises()
    const deleting = () => pills(view).find((pill) => pill.classes('tag-item--deleting'))
    expect(deleting()?.get('.tag-name').text()).toBe('x')
    expect(deleting()?.get('.tag-progress').text()).toBe('0 / 2')

    await deleteButton(view, 'x').trigger('click')
    await deleteButton(view, 'y').trigger('click')
    renames[0]!.resolve('/memes/a_taged_.png')
    await flushPromises()
    expect(deleting()?.get('.tag-progress').text()).toBe('1 / 2')
    renames[1]!.resolve('/memes/b_taged_y.png')
    await flushPromises()

    expect(names(view)).toEqual(['y'])
    expect(deleting()).toBeUndefined()
    expect(sent).toEqual([
      { name: 'rename_with_tags', args: { filePath: '/memes/a_taged_x.png', tags: [] } },
      { name: 'rename_with_tags', args: { filePath: '/memes/b_taged_x_y.png', tags: ['y'] } },
      { name: 'save_tags', args: { tags: ['y'] } },
    ])
    // the next delete is taken again
    await deleteButton(view, 'y').trigger('click')
    await flushPromises()
    expect(names(view)).toEqual([])
  })

  test('before any scan only the vocabulary loses the tag', async () => {
    const { view, sent } = await mountView(['x', 'y'])
    await deleteButton(view, 'x').trigger('click')
    await flushPromises()
    expect(names(view)).toEqual(['y'])
    expect(sent).toEqual([{ name: 'save_tags', args: { tags: ['y'] } }])
  })
})
