import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, test, vi } from 'vitest'
import { computed } from 'vue'
import { invokeCommand } from '@/stores/client'
import { DEFAULT_TAGS, useMemeStore } from '@/stores/memes'
import type { MemeFile } from '@/stores/records'
import { useSettingsStore } from '@/stores/settings'
import { deferred, fakeBackend, namesOf, type CommandArgs } from '@/test/commands'

vi.mock('@/stores/client', () => ({ invokeCommand: vi.fn(), localFileUrl: vi.fn() }))

function meme(name: string, tags: string[] = []): MemeFile {
  return { name, path: `/memes/${name}`, is_tagged: tags.length > 0, tags }
}

// What rename_with_tags answers: the tag part rebuilt after the marker, the folder kept.
function renamedPath(args: CommandArgs): string {
  const path = args.filePath as string
  const dot = path.lastIndexOf('.')
  const stem = path.slice(0, dot).split('_taged_')[0]
  return `${stem}_taged_${(args.tags as string[]).join('_')}${path.slice(dot)}`
}

let errorSpy: ReturnType<typeof vi.spyOn>

beforeEach(() => {
  setActivePinia(createPinia())
  vi.mocked(invokeCommand).mockReset()
  errorSpy = vi.spyOn(console, 'error').mockImplementation(() => {})
})

async function storeWith(files: MemeFile[], tags: string[] = []) {
  fakeBackend({ scan_folder: () => files, save_tags: () => null })
  const store = useMemeStore()
  store.allTags = tags
  await store.scanFolder('/memes')
  return store
}

describe('search filter', () => {
  const files = [
    meme('Cat.PNG'),
    meme('dog happy.jpg', ['开心']),
    meme('x_taged_搞笑_Funny Cat.gif', ['搞笑', 'Funny Cat']),
    meme('photo.png'),
    meme('猫猫.webp', ['可爱']),
    meme('ÉCLAIR.jpeg', ['Été']),
  ]

  test.each([
    ['', files.map((file) => file.name)],
    [' ', ['dog happy.jpg', 'x_taged_搞笑_Funny Cat.gif']],
    ['PNG', ['Cat.PNG', 'photo.png']],
    ['funny', ['x_taged_搞笑_Funny Cat.gif']],
    ['cAt', ['Cat.PNG', 'x_taged_搞笑_Funny Cat.gif']],
    ['可爱', ['猫猫.webp']],
    ['开心', ['dog happy.jpg']],
    ['éclair', ['ÉCLAIR.jpeg']],
    ['été', ['ÉCLAIR.jpeg']],
    [' cat', ['x_taged_搞笑_Funny Cat.gif']],
  ])('query %j finds %j', async (query, expected) => {
    const store = await storeWith(files)
    store.setSearchQuery(query)
    expect(store.searchQuery).toBe(query)
    expect(store.filteredFiles.map((file) => file.name)).toEqual(expected)
  })

  test('results are the scanned records themselves', async () => {
    const store = await storeWith(files)
    store.setSearchQuery('png')
    expect(store.filteredFiles[0]).toBe(files[0])
    expect(store.allFiles).toBe(files)
  })

  test('41 matches give 3 pages; pages out of range change nothing', async () => {
    const matching = Array.from({ length: 41 }, (_, i) => meme(`match-${i}.png`))
    const store = await storeWith([meme('other-a.gif'), ...matching, meme('other-b.gif')])
    store.goToPage(2)
    store.setSearchQuery('MATCH')
    expect(store.currentPage).toBe(1)
    expect(store.totalPages).toBe(3)
    expect(store.paginatedFiles.map((file) => file.name)).toEqual(
      matching.slice(0, 20).map((file) => file.name),
    )
    store.goToPage(3)
    expect(store.paginatedFiles.map((file) => file.name)).toEqual(['match-40.png'])
    for (const page of [4, 0, -1, 2.5]) {
      store.goToPage(page)
      expect(store.currentPage).toBe(3)
    }
  })

  test('nothing matching gives no pages and stays on page 1', async () => {
    const store = await storeWith([meme('a.png'), meme('b.png')])
    store.setSearchQuery('zzz')
    expect(store.totalPages).toBe(0)
    expect(store.paginatedFiles).toEqual([])
    store.goToPage(1)
    expect(store.currentPage).toBe(1)
  })

  test('untagged and tagged lists keep folder order', async () => {
    const store = await storeWith([meme('a.png', ['x']), meme('b.png'), meme('c.png', ['y'])])
    expect(store.taggedFiles.map((file) => file.name)).toEqual(['a.png', 'c.png'])
    expect(store.untaggedFiles.map((file) => file.name)).toEqual(['b.png'])
  })
})

describe('scanFolder', () => {
  test('keeps the delivered records, goes to page 1, merges and saves a sorted vocabulary', async () => {
    const files = [meme('b.png', ['b', 'Z']), meme('a.png', ['a'])]
    const store = useMemeStore()
    const seenLoading: boolean[] = []
    const sent = fakeBackend({
      load_tags: () => [],
      scan_folder: () => {
        seenLoading.push(store.isLoading)
        return files
      },
      save_tags: () => {
        seenLoading.push(store.isLoading)
        return null
      },
    })
    await store.loadTagsFromStorage()
    expect(store.allTags).toEqual([...DEFAULT_TAGS])
    await store.scanFolder('/memes')

    expect(store.allFiles).toBe(files)
    expect(store.currentPage).toBe(1)
    expect(store.isLoading).toBe(false)
    expect(seenLoading).toEqual([false, true, true])
    const sorted = [...DEFAULT_TAGS, 'Z', 'a', 'b'].sort()
    expect(store.allTags).toEqual(sorted)
    expect(sent.at(-1)).toEqual({ name: 'save_tags', args: { tags: sorted } })
    expect(sent[2]).toEqual({ name: 'scan_folder', args: { folderPath: '/memes' } })
    expect(JSON.stringify(files[0])).toBe('{"name":"b.png","path":"/memes/b.png","is_tagged":true,"tags":["b","Z"]}')
  })

  test('a failing scan is logged and passed on; the old records stay', async () => {
    const store = await storeWith([meme('a.png')])
    fakeBackend({
      scan_folder: () => {
        throw 'Folder does not exist'
      },
    })
    await expect(store.scanFolder('/gone')).rejects.toBe('Folder does not exist')
    expect(errorSpy).toHaveBeenCalledWith('Failed to scan folder:', 'Folder does not exist')
    expect(store.allFiles.map((file) => file.name)).toEqual(['a.png'])
    expect(store.isLoading).toBe(false)
  })
})

describe('loadTagsFromStorage', () => {
  test.each([
    ['an empty list', []],
    ['null', null],
  ])('%s installs the default vocabulary in its order and saves it', async (_, stored) => {
    const sent = fakeBackend({ load_tags: () => stored, save_tags: () => null })
    const store = useMemeStore()
    await store.loadTagsFromStorage()
    expect(store.allTags).toEqual([...DEFAULT_TAGS])
    expect(store.allTags[0]).toBe('开心')
    expect(sent).toEqual([
      { name: 'load_tags', args: {} },
      { name: 'save_tags', args: { tags: [...DEFAULT_TAGS] } },
    ])
  })

  test('a stored vocabulary is sorted by code units and not written back', async () => {
    const sent = fakeBackend({ load_tags: () => ['b', '开心', 'B', 'a', 'Ä'] })
    const store = useMemeStore()
    await store.loadTagsFromStorage()
    expect(store.allTags).toEqual(['B', 'a', 'b', 'Ä', '开心'])
    expect(namesOf(sent)).toEqual(['load_tags'])
  })

  test('a failing load uses the defaults and saves nothing', async () => {
    const sent = fakeBackend({
      load_tags: () => {
        throw 'Failed to read tags: Permission denied (os error 13)'
      },
    })
    const store = useMemeStore()
    await store.loadTagsFromStorage()
    expect(store.allTags).toEqual([...DEFAULT_TAGS])
    expect(namesOf(sent)).toEqual(['load_tags'])
    expect(errorSpy).toHaveBeenCalledWith(
      'Failed to load tags:',
      'Failed to read tags: Permission denied (os error 13)',
    )
  })

  test('a vocabulary already known sends nothing', async () => {
    const sent = fakeBackend({})
    const store = useMemeStore()
    store.allTags = ['x']
    await store.loadTagsFromStorage()
    expect(sent).toEqual([])
  })

  test('a failing save is logged and swallowed', async () => {
    fakeBackend({
      load_tags: () => [],
      save_tags: () => {
        throw 'Failed to write tags: No space left on device (os error 28)'
      },
    })
    const store = useMemeStore()
    await store.loadTagsFromStorage()
    expect(errorSpy).toHaveBeenCalledWith(
      'Failed to save tags:',
      'Failed to write tags: No space left on device (os error 28)',
    )
  })
})

describe('addTag', () => {
  test.each([
    ['a trimmed duplicate', '  开心 \t'],
    ['blanks only', '   '],
    ['an empty text', ''],
  ])('%s changes and saves nothing', async (_, text) => {
    const sent = fakeBackend({})
    const store = useMemeStore()
    store.allTags = ['可爱', '开心']
    await store.addTag(text)
    expect(store.allTags).toEqual(['可爱', '开心'])
    expect(sent).toEqual([])
  })

  test('a new tag is trimmed, sorted in and saved', async () => {
    const sent = fakeBackend({ save_tags: () => null })
    const store = useMemeStore()
    store.allTags = ['b', 'd']
    await store.addTag(' c ')
    expect(store.allTags).toEqual(['b', 'c', 'd'])
    expect(sent).toEqual([{ name: 'save_tags', args: { tags: ['b', 'c', 'd'] } }])
  })
})

describe('tagFile', () => {
  test.each([
    ['/memes/cat_taged_x_y.png', 'cat_taged_x_y.png'],
    ['C:\\表情\\cat_taged_x_y.png', 'cat_taged_x_y.png'],
    ['/memes/', 'cat.png'],
  ])('answer %j gives the name %j', async (newPath, name) => {
    const file = meme('cat.png')
    const store = await storeWith([meme('dog.png'), file])
    fakeBackend({ rename_with_tags: () => newPath, save_tags: () => null })
    const chosen = ['x', 'y']
    await store.tagFile('/memes/cat.png', chosen)
    chosen.length = 0
    expect(store.allFiles[1]).toBe(file)
    expect(file).toEqual({ name, path: newPath, is_tagged: true, tags: ['x', 'y'] })
    expect(Object.keys(file)).toEqual(['name', 'path', 'is_tagged', 'tags'])
  })

  test('sends the rename, then saves the merged vocabulary', async () => {
    const store = await storeWith([meme('cat.png')], ['z'])
    const sent = fakeBackend({ rename_with_tags: renamedPath, save_tags: () => null })
    await store.tagFile('/memes/cat.png', ['新', 'a'])
    expect(sent).toEqual([
      { name: 'rename_with_tags', args: { filePath: '/memes/cat.png', tags: ['新', 'a'] } },
      { name: 'save_tags', args: { tags: ['a', 'z', '新'] } },
    ])
  })

  test('search and page lists see the renamed record at once', async () => {
    const store = await storeWith([meme('cat.png'), meme('dog.png')])
    const pageNames = computed(() => store.paginatedFiles.map((file) => file.name))
    const foundNames = computed(() => store.filteredFiles.map((file) => file.name))
    store.setSearchQuery('')
    expect(pageNames.value).toEqual(['cat.png', 'dog.png'])
    fakeBackend({ rename_with_tags: renamedPath, save_tags: () => null })
    await store.tagFile('/memes/cat.png', ['Funny'])
    expect(pageNames.value).toEqual(['cat_taged_Funny.png', 'dog.png'])
    expect(store.untaggedFiles.map((file) => file.name)).toEqual(['dog.png'])
    store.setSearchQuery('funny')
    expect(foundNames.value).toEqual(['cat_taged_Funny.png'])
  })

  test('a failing rename is logged and passed on; nothing changes', async () => {
    const file = meme('cat.png')
    const store = await storeWith([file], ['a'])
    const sent = fakeBackend({
      rename_with_tags: () => {
        throw 'File does not exist'
      },
    })
    await expect(store.tagFile('/memes/cat.png', ['b'])).rejects.toBe('File does not exist')
    expect(errorSpy).toHaveBeenCalledWith('Failed to tag file:', 'File does not exist')
    expect(file).toEqual(meme('cat.png'))
    expect(store.allTags).toEqual(['a'])
    expect(namesOf(sent)).toEqual(['rename_with_tags'])
  })
})

describe('deleteTag', () => {
  test('renames one picture at a time, skips a failure and saves once at the end', async () => {
    const first = meme('a_taged_x_y.png', ['x', 'y'])
    const second = meme('b_taged_x.png', ['x'])
    const other = meme('c_taged_y.png', ['y'])
    const third = meme('d_taged_y_x_x.png', ['y', 'x', 'x'])
    const store = await storeWith([first, second, other, third], ['x', 'y'])
    let inFlight = 0
    const sent = fakeBackend({
      rename_with_tags: async (args) => {
        inFlight += 1
        expect(inFlight).toBe(1)
        await new Promise((resolve) => setTimeout(resolve, 1))
        inFlight -= 1
        if (args.filePath === second.path) throw 'Failed to rename file: Permission denied (os error 13)'
        return renamedPath(args)
      },
      save_tags: () => null,
    })

    await store.deleteTag('x')

    expect(sent).toEqual([
      { name: 'rename_with_tags', args: { filePath: '/memes/a_taged_x_y.png', tags: ['y'] } },
      { name: 'rename_with_tags', args: { filePath: '/memes/b_taged_x.png', tags: [] } },
      { name: 'rename_with_tags', args: { filePath: '/memes/d_taged_y_x_x.png', tags: ['y'] } },
      { name: 'save_tags', args: { tags: ['y'] } },
    ])
    expect(first).toEqual({ name: 'a_taged_y.png', path: '/memes/a_taged_y.png', is_tagged: true, tags: ['y'] })
    expect(second).toEqual(meme('b_taged_x.png', ['x']))
    expect(third).toEqual({ name: 'd_taged_y.png', path: '/memes/d_taged_y.png', is_tagged: true, tags: ['y'] })
    expect(other).toEqual(meme('c_taged_y.png', ['y']))
    expect(store.allTags).toEqual(['y'])
    expect(errorSpy).toHaveBeenCalledWith(
      'Failed to update file:',
      'Failed to rename file: Permission denied (os error 13)',
    )
  })

  test('reports its progress while it runs, failures counted, and clears it with the vocabulary change', async () => {
    const files = [meme('a_taged_x.png', ['x']), meme('b_taged_x.png', ['x']), meme('c_taged_y.png', ['y'])]
    const store = await storeWith(files, ['x', 'y'])
    const seen: unknown[] = []
    fakeBackend({
      rename_with_tags: (args) => {
        seen.push({ ...store.tagDeletion })
        if (args.filePath === '/memes/a_taged_x.png') throw 'Failed to rename file: busy'
        return renamedPath(args)
      },
      save_tags: () => {
        seen.push(store.tagDeletion)
        return null
      },
    })
    expect(store.tagDeletion).toBeNull()
    const running = store.deleteTag('x')
    expect(store.tagDeletion).toEqual({ tag: 'x', done: 0, total: 2 })
    await running
    expect(seen).toEqual([
      { tag: 'x', done: 0, total: 2 },
      { tag: 'x', done: 1, total: 2 },
      null,
    ])
    expect(store.tagDeletion).toBeNull()
  })

  test('a picture that loses its only tag becomes untagged and is searched by its new name', async () => {
    const file = meme('cat_taged_x.png', ['x'])
    const store = await storeWith([file], ['x'])
    fakeBackend({ rename_with_tags: () => '/memes/cat_taged_.png', save_tags: () => null })
    await store.deleteTag('x')
    expect(file).toEqual({ name: 'cat_taged_.png', path: '/memes/cat_taged_.png', is_tagged: false, tags: [] })
    expect(store.untaggedFiles).toEqual([file])
    store.setSearchQuery('x')
    expect(store.filteredFiles).toEqual([])
  })
})

describe('under quick hands', () => {
  // scan_folder answered by hand, per folder, in the order each test chooses
  function scansByHand() {
    const scans = new Map<string, ReturnType<typeof deferred<MemeFile[]>>[]>()
    const sent = fakeBackend({
      scan_folder: (args) => {
        const scan = deferred<MemeFile[]>()
        const folder = args.folderPath as string
        scans.set(folder, [...(scans.get(folder) ?? []), scan])
        return scan.promise
      },
      save_settings: () => null,
      save_tags: () => null,
      rename_with_tags: renamedPath,
    })
    const answer = async (folder: string, files: MemeFile[] | string) => {
      const scan = scans.get(folder)!.shift()!
      if (typeof files === 'string') scan.reject(files)
      else scan.resolve(files)
      await new Promise((settle) => setTimeout(settle, 0))
    }
    return { sent, answer }
  }

  const inFolder = (folder: string, name: string, tags: string[] = []): MemeFile => ({
    name,
    path: `${folder}/${name}`,
    is_tagged: tags.length > 0,
    tags,
  })

  test.each([
    ['answers last', ['/new', '/old'], false],
    ['answers first', ['/old', '/new'], true],
    ['fails last', ['/new', '/old!'], false],
    ['fails first', ['/old!', '/new'], true],
  ])('overlapping scans, the older %s: only the newest applies and ends the loading', async (_, order, loadingAfterFirst) => {
    const { answer } = scansByHand()
    const store = useMemeStore()
    const older = store.scanFolder('/old')
    const newer = store.scanFolder('/new')
    for (const folder of order) {
      const path = folder.replace('!', '')
      await answer(path, folder.endsWith('!') ? 'Folder does not exist' : [inFolder(path, 'a.png')])
      if (folder === order[0]) expect(store.isLoading).toBe(loadingAfterFirst)
    }
    expect(store.allFiles.map((file) => file.path)).toEqual(['/new/a.png'])
    expect(store.isLoading).toBe(false)
    await expect(older).resolves.toBe(false)
    await expect(newer).resolves.toBe(true)
  })

  test('another folder keeps the listing on screen; the newest scan still wins', async () => {
    const { answer } = scansByHand()
    const settings = useSettingsStore()
    const store = useMemeStore()
    settings.folderPath = '/old'
    const first = store.scanFolder('/old')
    await answer('/old', [inFolder('/old', 'a_taged_x.png', ['x'])])
    await first
    await settings.saveSettings('/new')
    expect(store.allFiles.map((file) => file.path)).toEqual(['/old/a_taged_x.png'])
    const slow = store.scanFolder('/old')
    const entered = store.scanFolder('/new')
    await answer('/new', [inFolder('/new', 'b.png')])
    await answer('/old', [inFolder('/old', 'c.png')])
    await expect(slow).resolves.toBe(false)
    await expect(entered).resolves.toBe(true)
    expect(store.allFiles.map((file) => file.path)).toEqual(['/new/b.png'])
  })

  test('deleting a tag before any scan of this run changes no file, only the vocabulary', async () => {
    const { sent } = scansByHand()
    const settings = useSettingsStore()
    const store = useMemeStore()
    store.allTags = ['x', 'y']
    settings.folderPath = '/chosen'
    await store.deleteTag('x')
    expect(sent.map((command) => command.name)).toEqual(['save_tags'])
    expect(store.allTags).toEqual(['y'])
  })

  test('deleting a tag after a scan of another folder scans the folder the sidebar shows and renames its pictures', async () => {
    const { sent, answer } = scansByHand()
    const settings = useSettingsStore()
    const store = useMemeStore()
    store.allTags = ['x', 'y']
    settings.folderPath = '/old'
    const scan = store.scanFolder('/old')
    await answer('/old', [inFolder('/old', 'a_taged_x.png', ['x'])])
    await scan
    settings.folderPath = '/chosen'
    const deletion = store.deleteTag('x')
    await answer('/chosen', [inFolder('/chosen', 'b_taged_x_y.png', ['x', 'y']), inFolder('/chosen', 'c.png')])
    await deletion
    expect(sent.filter((command) => command.name === 'rename_with_tags').map((command) => command.args)).toEqual([
      { filePath: '/chosen/b_taged_x_y.png', tags: ['y'] },
    ])
    expect(store.allFiles.map((file) => file.path)).toEqual(['/chosen/b_taged_y.png', '/chosen/c.png'])
    expect(store.allTags).toEqual(['y'])
  })

  test('a tag deletion that meets a rescan renames the records of the new listing', async () => {
    const store = await storeWith([meme('a_taged_x.png', ['x']), meme('b_taged_x.png', ['x'])], ['x'])
    const renames: ReturnType<typeof deferred<string>>[] = []
    const rescan = deferred<MemeFile[]>()
    fakeBackend({
      rename_with_tags: () => {
        renames.push(deferred<string>())
        return renames.at(-1)!.promise
      },
      scan_folder: () => rescan.promise,
      save_tags: () => null,
    })
    const deletion = store.deleteTag('x')
    const scan = store.scanFolder('/memes')
    rescan.resolve([meme('a_taged_x.png', ['x']), meme('b_taged_x.png', ['x'])])
    await scan
    renames[0]!.resolve('/memes/a_taged_.png')
    await flushMicrotasks()
    renames[1]!.resolve('/memes/b_taged_.png')
    await deletion
    expect(store.allFiles).toEqual([
      { name: 'a_taged_.png', path: '/memes/a_taged_.png', is_tagged: false, tags: [] },
      { name: 'b_taged_.png', path: '/memes/b_taged_.png', is_tagged: false, tags: [] },
    ])
  })
})

async function flushMicrotasks() {
  for (let i = 0; i < 10; i++) await Promise.resolve()
}

describe('trashPicture', () => {
  test('the record goes in place: search, order and later renames still work', async () => {
    const store = await storeWith([meme('a.png'), meme('b 开心.png', ['开心']), meme('c.png', ['开心'])])
    const sent = fakeBackend({ trash_picture: () => null, rename_with_tags: renamedPath, save_tags: () => null })
    store.setSearchQuery('开心')
    expect(namesOf(sent)).toEqual([])
    await store.trashPicture('/memes/b 开心.png')
    expect(store.filteredFiles.map((f) => f.name)).toEqual(['c.png'])
    store.setSearchQuery('')
    expect(store.filteredFiles.map((f) => f.name)).toEqual(['a.png', 'c.png'])
    await store.tagFile('/memes/c.png', ['难过'])
    store.setSearchQuery('难过')
    expect(store.filteredFiles.map((f) => f.tags)).toEqual([['难过']])
  })

  test('a refusal rejects with its reason and keeps the listing', async () => {
    const store = await storeWith([meme('a.png'), meme('b.png')])
    fakeBackend({ trash_picture: () => Promise.reject('图片已不在文件夹中') })
    await expect(store.trashPicture('/memes/a.png')).rejects.toBe('图片已不在文件夹中')
    expect(store.allFiles.map((f) => f.name)).toEqual(['a.png', 'b.png'])
  })
})
