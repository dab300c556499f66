import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, test, vi } from 'vitest'
import { invokeCommand } from '@/bridge/client'
import { useMemeStore } from '@/stores/memes'
import { usePictureWordsStore } from '@/stores/pictureWords'
import { useSearchStore } from '@/stores/search'
import type { FolderChange, MemeFile, PictureReading, PictureWords, PictureWordsRead } from '@/domain/records'
import { deferred, fakeBackend, namesOf, renamedPath, type CommandHandler } from '@/test/commands'

vi.mock('@/bridge/client', () => ({ invokeCommand: vi.fn(), localFileUrl: vi.fn() }))

function meme(name: string, tags: string[] = []): MemeFile {
  return { name, path: `/memes/${name}`, is_tagged: tags.length > 0, tags }
}

const reading = (name: string, text: string): PictureReading => ({ filePath: `/memes/${name}`, text })
const flush = () => new Promise((resolve) => setTimeout(resolve, 0))
const names = (files: MemeFile[]) => files.map((file) => file.name)

beforeEach(() => {
  setActivePinia(createPinia())
  vi.mocked(invokeCommand).mockReset()
  vi.spyOn(console, 'error').mockImplementation(() => {})
})

async function storeWith(files: MemeFile[], words: PictureWords, handlers: Record<string, CommandHandler> = {}) {
  const sent = fakeBackend({ scan_folder: () => files, save_tags: () => null, picture_words: () => words, ...handlers })
  const store = useMemeStore()
  store.allTags = ['x']
  await store.scanFolder('/memes')
  await flush()
  await store.pinyinKeysReady()
  return { store, words: usePictureWordsStore(), search: useSearchStore(), sent }
}

describe('the search by the words in pictures', () => {
  // fresh records for every test: the words stay on them
  const files = () => [
    meme('IMG_0001.png'),
    meme('我太难了_taged_难过.png', ['难过']),
    meme('mmexport1699.jpg', ['太难']),
    meme('x.png'),
    meme('y.gif'),
    meme('z.webp'),
  ]
  const readings = [
    reading('IMG_0001.png', '我太难了'),
    reading('x.png', 'Hello World'),
    reading('y.gif', '你礼貌吗'),
    reading('我太难了_taged_难过.png', '我太难了'),
  ]

  // found by name or tag first, in folder order, then those found only by their words
  test.each([
    ['太难', ['我太难了_taged_难过.png', 'mmexport1699.jpg', 'IMG_0001.png']],
    ['HELLO', ['x.png']],
    ['o w', ['x.png']],
    ['礼貌', ['y.gif']],
    ['nilimao', ['y.gif']],
    ['nlmm', ['y.gif']],
    ['wtnl', ['我太难了_taged_难过.png', 'IMG_0001.png']],
    ['img', ['IMG_0001.png']],
    ['png', ['IMG_0001.png', '我太难了_taged_难过.png', 'x.png']],
    ['zzz', []],
  ])('query %j finds %j', async (query, expected) => {
    const { store } = await storeWith(files(), { readings, done: 4, total: 6 })
    store.setSearchQuery(query)
    expect(names(store.filteredFiles)).toEqual(expected)
  })

  test.each([
    ['太难', 'IMG_0001.png', '我太难了'],
    ['太难', '我太难了_taged_难过.png', null],
    ['nlmm', 'y.gif', '你礼貌吗'],
    ['png', 'x.png', null],
    ['', 'x.png', null],
  ])('with %j, %s shows the words it was found by: %j', async (query, name, shown) => {
    const { store, search } = await storeWith(files(), { readings, done: 4, total: 6 })
    store.setSearchQuery(query)
    expect(search.wordsFoundIn(store.allFiles.find((file) => file.name === name) as MemeFile)).toBe(shown)
  })

  test('the first page comes with the scan; words that come later join the results', async () => {
    const answer = deferred<PictureWords>()
    const sent = fakeBackend({ scan_folder: files, save_tags: () => null, picture_words: () => answer.promise })
    const store = useMemeStore()
    const words = usePictureWordsStore()
    await store.scanFolder('/memes')
    store.setSearchQuery('礼貌')
    expect(store.paginatedFiles).toEqual([])
    expect(sent.find((command) => command.name === 'picture_words')?.args).toEqual({ folderPath: '/memes' })

    answer.resolve({ readings: [reading('x.png', 'Hello')], done: 1, total: 6 })
    await flush()
    expect(store.paginatedFiles).toEqual([])
    words.applyRead({ folder: '/memes', readings: [reading('y.gif', '你礼貌吗')], done: 2, total: 6 })
    expect(names(store.paginatedFiles)).toEqual(['y.gif'])
    // another folder's readings are not this folder's
    words.applyRead({ folder: '/other', readings: [reading('z.webp', '礼貌')], done: 3, total: 6 })
    expect(names(store.paginatedFiles)).toEqual(['y.gif'])
  })

  test('a reading that comes before its picture is given to it when the live folder brings it', async () => {
    const { store, words } = await storeWith([meme('a.png')], { readings: [], done: 0, total: 1 })
    words.applyRead({ folder: '/memes', readings: [reading('new.png', '摸鱼')], done: 1, total: 2 })
    store.applyFolderChange({ folder: '/memes', renamed: [], removed: [], added: [meme('new.png')] })
    store.setSearchQuery('摸鱼')
    expect(names(store.filteredFiles)).toEqual(['new.png'])
  })
})

describe('a large answer', () => {
  test('goes onto the records over several turns, in the order the readings came', async () => {
    const files = Array.from({ length: 12_000 }, (_, i) => meme(`p${i}.png`))
    const answer = deferred<PictureWords>()
    fakeBackend({ scan_folder: () => files, save_tags: () => null, picture_words: () => answer.promise })
    const store = useMemeStore()
    const words = usePictureWordsStore()
    await store.scanFolder('/memes')
    answer.resolve({ readings: files.map((file) => reading(file.name, '旧的')), done: 12_000, total: 12_000 })
    await Promise.resolve()
    await Promise.resolve()
    expect(words.wordedCount).toBeGreaterThan(0)
    expect(words.wordedCount).toBeLessThan(files.length)
    // read again since: the later reading stands
    words.applyRead({ folder: '/memes', readings: [reading('p11999.png', '新的')], done: 12_000, total: 12_000 })
    await vi.waitFor(() => expect(words.wordedCount).toBe(files.length))
    store.setSearchQuery('新的')
    expect(names(store.filteredFiles)).toEqual(['p11999.png'])
  })
})

describe('the words follow their picture', () => {
  type Parts = { renamed?: { from: string; to: MemeFile }[]; removed?: string[]; added?: MemeFile[] }
  const live = (parts: Parts): FolderChange => ({ folder: '/memes', renamed: [], removed: [], added: [], ...parts })

  test.each<[string, (store: ReturnType<typeof useMemeStore>) => Promise<void> | void, string[]]>([
    [
      'a tag saved by the page',
      async (store) => void (await store.tagFile('/memes/a.png', ['开心'])),
      ['a_taged_开心.png'],
    ],
    [
      'a rename by another program',
      (store) => store.applyFolderChange(live({ renamed: [{ from: '/memes/a.png', to: meme('b.png') }] })),
      ['b.png'],
    ],
    [
      "the page's rename that the live folder brought first as a picture of its own",
      async (store) => {
        store.applyFolderChange(live({ added: [meme('a_taged_开心.png', ['开心'])] }))
        await store.tagFile('/memes/a.png', ['开心'])
      },
      ['a_taged_开心.png'],
    ],
    [
      'a rename by another program to a name the live folder brought first',
      (store) => {
        store.applyFolderChange(live({ added: [meme('b.png')] }))
        store.applyFolderChange(live({ renamed: [{ from: '/memes/a.png', to: meme('b.png') }] }))
      },
      ['b.png'],
    ],
    ['a picture that went', (store) => store.applyFolderChange(live({ removed: ['/memes/a.png'] })), []],
  ])('through %s', async (_what, change, found) => {
    const { store } = await storeWith(
      [meme('a.png'), meme('c.png')],
      { readings: [reading('a.png', '摸鱼')], done: 1, total: 2 },
      {
        rename_with_tags: (args) => renamedPath(args),
      },
    )
    await change(store)
    store.setSearchQuery('moyu')
    expect(names(store.filteredFiles)).toEqual(found)
  })
})

describe('the progress of the reading', () => {
  test.each<[string, PictureWords, { done: number; total: number; stopped?: boolean }[], boolean[]]>([
    [
      'runs until all are read',
      { readings: [], done: 0, total: 3 },
      [
        { done: 2, total: 3 },
        { done: 3, total: 3 },
      ],
      [true, false],
    ],
    ['ends when stopped', { readings: [], done: 1, total: 3 }, [{ done: 2, total: 3, stopped: true }], [false]],
    ['never shows when all were read before', { readings: [], done: 3, total: 3 }, [], []],
  ])('%s', async (_what, answer, events, reading) => {
    const { words } = await storeWith([meme('a.png')], answer)
    expect(words.isReading).toBe(answer.done < answer.total)
    events.forEach((event, i) => {
      words.applyRead({ folder: '/memes', readings: [], ...event })
      expect(words.isReading).toBe(reading[i])
    })
  })

  test('a stop is asked of the backend and the line goes', async () => {
    const { words, sent } = await storeWith(
      [meme('a.png')],
      { readings: [], done: 1, total: 5 },
      { stop_reading_words: () => ({}) },
    )
    await words.stopReading()
    expect(namesOf(sent)).toContain('stop_reading_words')
    expect(words.isReading).toBe(false)
    // a batch read before the stop took effect does not bring the line back
    words.applyRead({ folder: '/memes', readings: [], done: 2, total: 5 })
    expect(words.isReading).toBe(false)
  })

  test('a stop holds for the session: the next scan asks for the readings known and stops again', async () => {
    const { store, words, sent } = await storeWith(
      [meme('a.png'), meme('b.png')],
      { readings: [reading('a.png', '摸鱼')], done: 1, total: 2 },
      { stop_reading_words: () => ({}) },
    )
    await words.stopReading()
    sent.length = 0
    await store.scanFolder('/memes')
    await flush()
    expect(namesOf(sent).filter((name) => name !== 'save_tags')).toEqual([
      'scan_folder',
      'picture_words',
      'stop_reading_words',
    ])
    expect(words.isReading).toBe(false)
    store.setSearchQuery('摸鱼')
    expect(names(store.filteredFiles)).toEqual(['a.png'])
  })
})

describe('what does not make sense', () => {
  test.each<[string, unknown]>([
    ['no readings', { folder: '/memes', done: 2, total: 5 }],
    ['readings that are not a list', { folder: '/memes', readings: 'a.png', done: 2, total: 5 }],
    ['readings of the wrong kind', { folder: '/memes', readings: [{ filePath: 1, text: 2 }, null], done: 1, total: 5 }],
    ['counts that are not numbers', { folder: '/memes', readings: [], done: 'x', total: null }],
    ['nothing', null],
  ])('an event with %s changes nothing', async (_what, detail) => {
    const { store, words } = await storeWith([meme('a.png')], {
      readings: [reading('a.png', '摸鱼')],
      done: 1,
      total: 5,
    })
    words.applyRead(detail as PictureWordsRead)
    expect(words.progress).toEqual({ done: 1, total: 5, stopped: false })
    store.setSearchQuery('摸鱼')
    expect(names(store.filteredFiles)).toEqual(['a.png'])
  })

  test.each([null, { readings: 'x', done: 1, total: 1 }, 'text'])(
    'a reply %j to picture_words is refused',
    async (answer) => {
      const { store, words } = await storeWith([meme('a.png')], answer as unknown as PictureWords)
      expect(words.progress).toBeNull()
      store.setSearchQuery('a')
      expect(names(store.filteredFiles)).toEqual(['a.png'])
    },
  )
})
