import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { createMemoryHistory } from 'vue-router'
import { widgetKit } from '@/components/kit'
import { createAppRouter } from '@/router'
import { invokeCommand } from '@/bridge/client'
import { useMemeStore } from '@/stores/memes'
import type { MemeFile, PictureWords } from '@/domain/records'
import { useNoticeStore } from '@/stores/notice'
import { usePictureWordsStore } from '@/stores/pictureWords'
import { useSettingsStore } from '@/stores/settings'
import { fakeBackend, identityOf, namesOf, type CommandArgs, type CommandHandler } from '@/test/commands'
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
  window.alert = vi.fn()
})

const mounted: VueWrapper[] = []

afterEach(() => {
  for (const wrapper of mounted.splice(0)) if (wrapper.vm.$.isMounted && !wrapper.vm.$.isUnmounted) wrapper.unmount()
  document.body.innerHTML = ''
})

// restore_names as the backend answers it: each picture under its new name, or the error given
function restoreNames(refused: Record<string, string> = {}): CommandHandler {
  return (args: CommandArgs) =>
    (args.filePaths as string[]).map((path, i) => {
      const name = (args.names as string[])[i] as string
      if (refused[path]) return { error: refused[path] }
      return { path: `/memes/${name}`, identity: (args.identities as string[])[i] }
    })
}

async function mountGallery(files: MemeFile[], words: PictureWords, handlers: Record<string, CommandHandler> = {}) {
  const sent = fakeBackend({
    save_tags: () => null,
    get_recently_sent: () => [],
    scan_folder: () => files.map((file) => ({ ...file, tags: [...file.tags] })),
    picture_words: () => words,
    ...handlers,
  })
  const pinia = createPinia()
  const router = createAppRouter(createMemoryHistory())
  await router.push('/gallery')
  await router.isReady()
  useSettingsStore(pinia).folderPath = '/memes'
  useMemeStore(pinia).allTags = ['x']
  const wrapper = mount(GalleryView, { global: { plugins: [pinia, router, widgetKit] }, attachTo: document.body })
  mounted.push(wrapper)
  await flushPromises()
  return { wrapper, pinia, sent, store: useMemeStore(pinia) }
}

const reading = (name: string, text: string) => ({ filePath: `/memes/${name}`, text })
const cellNames = (wrapper: VueWrapper) => wrapper.findAll('.emoji-picture').map((img) => img.attributes('alt'))

async function click(wrapper: VueWrapper, selector: string, text?: string) {
  const found = wrapper.findAll(selector).find((candidate) => text === undefined || candidate.text().startsWith(text))
  if (!found) throw new Error(`nothing ${selector} ${text ?? ''}`)
  await found.trigger('click')
  await flushPromises()
}

describe('the progress line', () => {
  test('says how far the reading got, follows its events and stops when asked', async () => {
    const { wrapper, pinia, sent } = await mountGallery(
      [meme('a.png')],
      { readings: [], done: 1234, total: 5000 },
      {
        stop_reading_words: () => ({}),
      },
    )
    expect(wrapper.get('.words-progress').text()).toBe('正在识别图片中的文字… 1234 / 5000停止')
    usePictureWordsStore(pinia).applyRead({ folder: '/memes', readings: [], done: 1300, total: 5000 })
    await flushPromises()
    expect(wrapper.get('.words-progress').text()).toContain('1300 / 5000')
    await click(wrapper, '.words-stop')
    expect(namesOf(sent)).toContain('stop_reading_words')
    expect(wrapper.find('.words-progress').exists()).toBe(false)
  })

  test.each([
    ['every picture read', { readings: [], done: 3, total: 3 }],
    ['nothing to read', { readings: [], done: 0, total: 0 }],
  ])('is not there with %s', async (_what, words) => {
    const { wrapper } = await mountGallery([meme('a.png')], words)
    expect(wrapper.find('.words-progress').exists()).toBe(false)
  })

  test('goes when the last batch comes', async () => {
    const { wrapper, pinia } = await mountGallery([meme('a.png')], { readings: [], done: 0, total: 1 })
    usePictureWordsStore(pinia).applyRead({ folder: '/memes', readings: [reading('a.png', '摸鱼')], done: 1, total: 1 })
    await flushPromises()
    expect(wrapper.find('.words-progress').exists()).toBe(false)
  })
})

describe('a search found by words', () => {
  test('shows the words on the cells found by them alone, and in the preview', async () => {
    const files = [meme('IMG_1.jpg'), meme('摸鱼.png'), meme('b.png')]
    const { wrapper, store } = await mountGallery(files, {
      readings: [reading('IMG_1.jpg', '摸鱼去了'), reading('摸鱼.png', '摸鱼')],
      done: 3,
      total: 3,
    })
    store.setSearchQuery('摸鱼')
    await flushPromises()
    expect(cellNames(wrapper)).toEqual(['摸鱼.png', 'IMG_1.jpg'])
    const cells = wrapper.findAll('.emoji-cell')
    expect(cells[0]!.find('.emoji-caption--words').exists()).toBe(false)
    expect(cells[1]!.get('.emoji-caption--words').text()).toBe('摸鱼去了')
    expect(cells[1]!.attributes('title')).toBe('IMG_1.jpg\n图中文字：摸鱼去了')
    await cells[1]!.trigger('dblclick')
    await flushPromises()
    expect(document.body.querySelector('.modal-words-text')?.textContent).toBe('摸鱼去了')
  })
})

describe('names from the words', () => {
  const files = () => [
    meme('IMG_1.jpg'),
    meme('mmexport1_taged_开心.png', ['开心']),
    meme('good.png'),
    meme('我太难了.jpg'),
  ]
  const words = {
    readings: [
      reading('IMG_1.jpg', '我太难了'),
      reading('mmexport1_taged_开心.png', '摸鱼'),
      reading('good.png', '摸鱼'),
    ],
    done: 4,
    total: 4,
  }

  test('a preview of old and new names, one batch on confirm, one step of the journal to undo', async () => {
    const { wrapper, store, sent, pinia } = await mountGallery(files(), words, { restore_names: restoreNames() })
    await click(wrapper, '.words-naming')
    const rows = [...document.body.querySelectorAll('.naming-row')].map((row) => row.textContent)
    expect(rows).toEqual(['IMG_1.jpg→我太难了 (2).jpg', 'mmexport1_taged_开心.png→摸鱼_taged_开心.png'])
    // nothing renamed before the user confirms
    expect(namesOf(sent)).not.toContain('restore_names')

    const confirm = [...document.body.querySelectorAll('.naming-actions .ow-btn')].find((b) =>
      b.textContent?.includes('确认'),
    )
    ;(confirm as HTMLElement).click()
    await flushPromises()
    const batches = sent.filter((command) => command.name === 'restore_names')
    expect(batches.map((command) => command.args)).toEqual([
      {
        filePaths: ['/memes/IMG_1.jpg', '/memes/mmexport1_taged_开心.png'],
        names: ['我太难了 (2).jpg', '摸鱼_taged_开心.png'],
        identities: [identityOf('/memes/IMG_1.jpg'), identityOf('/memes/mmexport1_taged_开心.png')],
      },
    ])
    expect(store.allFiles.map((file) => file.name)).toEqual([
      '我太难了 (2).jpg',
      '摸鱼_taged_开心.png',
      'good.png',
      '我太难了.jpg',
    ])
    expect(store.allFiles[1]!.tags).toEqual(['开心'])
    expect(useNoticeStore(pinia).current?.text).toBe('已用图中文字命名 2 张图片（Ctrl+Z 撤销）')
    // the words went with their pictures
    const wordsOf = (file: MemeFile) => usePictureWordsStore(pinia).wordsOf(file)
    expect(store.allFiles.map(wordsOf)).toEqual(['我太难了', '摸鱼', '摸鱼', undefined])

    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'z', ctrlKey: true, cancelable: true }))
    await flushPromises()
    const undo = sent.filter((command) => command.name === 'restore_names')[1]
    expect(undo?.args).toEqual({
      filePaths: ['/memes/我太难了 (2).jpg', '/memes/摸鱼_taged_开心.png'],
      names: ['IMG_1.jpg', 'mmexport1_taged_开心.png'],
      identities: [identityOf('/memes/IMG_1.jpg'), identityOf('/memes/mmexport1_taged_开心.png')],
    })
    expect(store.allFiles.map((file) => file.name)).toEqual([
      'IMG_1.jpg',
      'mmexport1_taged_开心.png',
      'good.png',
      '我太难了.jpg',
    ])
    expect(useNoticeStore(pinia).current?.text).toBe('已撤销：用图中文字命名')
    expect(store.allFiles.map(wordsOf)).toEqual(['我太难了', '摸鱼', '摸鱼', undefined])
  })

  test('cancelled, it renames nothing; a picture replaced since keeps its name and is counted', async () => {
    const { wrapper, store, sent, pinia } = await mountGallery(files(), words, {
      restore_names: restoreNames({ '/memes/IMG_1.jpg': 'The file was replaced by another since' }),
    })
    await click(wrapper, '.words-naming')
    const cancel = [...document.body.querySelectorAll('.naming-actions .ow-btn')].find((b) => b.textContent === '取消')
    ;(cancel as HTMLElement).click()
    await flushPromises()
    expect(document.body.querySelector('.naming-row')).toBeNull()
    expect(namesOf(sent)).not.toContain('restore_names')

    await click(wrapper, '.words-naming')
    const confirm = [...document.body.querySelectorAll('.naming-actions .ow-btn')].find((b) =>
      b.textContent?.includes('确认'),
    )
    ;(confirm as HTMLElement).click()
    await flushPromises()
    expect(store.allFiles.map((file) => file.name)).toEqual([
      'IMG_1.jpg',
      '摸鱼_taged_开心.png',
      'good.png',
      '我太难了.jpg',
    ])
    expect(useNoticeStore(pinia).current?.text).toBe(
      '已用图中文字命名 1 张图片，1 张未能改名：「IMG_1.jpg」改名失败：The file was replaced by another since（Ctrl+Z 撤销）',
    )
  })

  test('while the list is open, keys act on it alone: Delete trashes nothing, Escape closes it', async () => {
    const { wrapper, sent } = await mountGallery(files(), words, { trash_picture: () => 'identity' })
    await click(wrapper, '.words-naming')
    const before = sent.length
    for (const key of ['Delete', 'Enter'])
      window.dispatchEvent(new KeyboardEvent('keydown', { key, cancelable: true, bubbles: true }))
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'z', ctrlKey: true, cancelable: true }))
    await flushPromises()
    expect(namesOf(sent.slice(before))).toEqual([])
    expect(document.body.querySelector('.modal-backdrop')).toBeNull()
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', cancelable: true }))
    await flushPromises()
    expect(document.body.querySelector('.naming-panel')).toBeNull()
  })

  test('the naming takes the search results only', async () => {
    const { wrapper, store } = await mountGallery(files(), words)
    store.setSearchQuery('摸鱼')
    await flushPromises()
    await click(wrapper, '.words-naming')
    const rows = [...document.body.querySelectorAll('.naming-row')].map((row) => row.textContent)
    expect(rows).toEqual(['mmexport1_taged_开心.png→摸鱼_taged_开心.png'])
  })
})
