import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia, setActivePinia, type Pinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { createMemoryHistory } from 'vue-router'
import { widgetKit } from '@/components/kit'
import { createAppRouter } from '@/router'
import { invokeCommand } from '@/bridge/client'
import { useMemeStore } from '@/stores/memes'
import type { MemeFile } from '@/domain/records'
import { useSettingsStore } from '@/stores/settings'
import { fakeBackend, namesOf, renamedPath, type SentCommand } from '@/test/commands'
import TaggingView from '@/views/TaggingView.vue'

vi.mock('@/bridge/client', () => ({
  invokeCommand: vi.fn(),
  localFileUrl: (path: string) => `asset://localhost/${encodeURIComponent(path)}`,
}))

function meme(name: string, tags: string[] = []): MemeFile {
  return { name, path: `/memes/${name}`, is_tagged: tags.length > 0, tags }
}

let pinia: Pinia
let wrapper: VueWrapper | undefined

beforeEach(() => {
  pinia = createPinia()
  setActivePinia(pinia)
  vi.mocked(invokeCommand).mockReset()
  vi.stubGlobal('alert', vi.fn())
  vi.spyOn(console, 'error').mockImplementation(() => {})
})

afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
  vi.unstubAllGlobals()
})

// The tagging view on one picture whose words the backend has read.
async function cardFor(file: MemeFile, words: string, vocabulary = ['开心', '难过', '太难']) {
  // opened on the picture, whichever category it is in
  const sent = fakeBackend({
    scan_folder: () => [{ ...file, tags: [...file.tags] }],
    rename_with_tags: renamedPath,
    save_tags: () => null,
    picture_words: () => ({ readings: [{ filePath: file.path, text: words }], done: 1, total: 1 }),
  })
  useMemeStore().allTags = [...vocabulary]
  useSettingsStore().folderPath = '/memes'
  const router = createAppRouter(createMemoryHistory())
  await router.push(`/tagging?picture=${file.path}`)
  await router.isReady()
  const view = mount(TaggingView, { attachTo: document.body, global: { plugins: [pinia, router, widgetKit] } })
  wrapper = view
  await flushPromises()
  return { view, sent }
}

const chosen = (view: VueWrapper) => view.findAll('.tag-input-pill').map((pill) => pill.text().replace('×', ''))
const suggested = (view: VueWrapper) => view.findAll('.words-chip').map((chip) => chip.text())
const renames = (sent: SentCommand[]) => namesOf(sent).filter((name) => name === 'rename_with_tags')

async function click(view: VueWrapper, selector: string, text?: string) {
  const found = view.findAll(selector).find((candidate) => text === undefined || candidate.text().startsWith(text))
  if (!found) throw new Error(`nothing ${selector} ${text ?? ''}`)
  await found.trigger('click')
  await flushPromises()
}

describe("the card's words", () => {
  test('shows the words; a click chooses them as a tag, which only a save gives the picture', async () => {
    const { view, sent } = await cardFor(meme('IMG_0001.png'), '我太难了')
    expect(view.get('.words-text').text()).toContain('图中文字：我太难了')
    await click(view, '.words-text')
    expect(chosen(view)).toEqual(['我太难了'])
    expect(useMemeStore().allTags).toContain('我太难了')
    expect(renames(sent)).toEqual([])
    await click(view, '.ow-btn', '完成')
    expect(sent.find((command) => command.name === 'rename_with_tags')?.args).toEqual({
      filePath: '/memes/IMG_0001.png',
      tags: ['我太难了'],
    })
  })

  test('vocabulary tags that occur in the words are offered as suggested chips; a click chooses one', async () => {
    const { view, sent } = await cardFor(meme('x.png'), '我太难了 好难过啊', ['开心', '难过', '太难', 'ok'])
    // in the vocabulary's order
    expect(suggested(view)).toEqual(['太难建议', '难过建议'])
    await click(view, '.words-chip', '太难')
    expect(chosen(view)).toEqual(['太难'])
    expect(view.get('.words-chip--chosen').text()).toBe('太难建议')
    await click(view, '.words-chip', '太难')
    expect(chosen(view)).toEqual([])
    expect(renames(sent)).toEqual([])
  })

  test("a tagged picture's words join its tags in the editor, not on disk", async () => {
    const { view, sent } = await cardFor(meme('a_taged_开心.png', ['开心']), '难过')
    await click(view, '.words-chip', '难过')
    expect(chosen(view)).toEqual(['开心', '难过'])
    expect(renames(sent)).toEqual([])
  })

  test.each([
    ['  你礼貌吗  ', ['你礼貌吗'], null],
    ['你\n礼貌吗', ['你 礼貌吗'], null],
    ['a/b', [], '标签不能包含字符 “/”'],
    ['长'.repeat(90), [], '标签太长：文件名会超出系统上限 27 个字节，请减少或缩短标签'],
  ])('the words %j are chosen as %j, or refused with %j', async (words, tags, refusal) => {
    const { view, sent } = await cardFor(meme('p.png'), words)
    await click(view, '.words-text')
    expect(chosen(view)).toEqual(tags)
    if (refusal === null) expect(view.find('.card-words-error').exists()).toBe(false)
    else expect(view.get('.card-words-error').text()).toBe(refusal)
    expect(renames(sent)).toEqual([])
  })
})
