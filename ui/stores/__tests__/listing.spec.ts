import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, test, vi } from 'vitest'
import { watchEffect } from 'vue'
import { invokeCommand } from '@/bridge/client'
import { DEFAULT_TAGS, useMemeStore } from '@/stores/memes'
import { pictureRevision } from '@/bridge/pictureRevisions'
import type { FolderChange, MemeFile } from '@/domain/records'
import { useUndoStore } from '@/stores/undo'
import { batchOf, deferred, fakeBackend, identityOf, namesOf, renamedPath } from '@/test/commands'

vi.mock('@/bridge/client', () => ({ invokeCommand: vi.fn(), localFileUrl: vi.fn() }))

// A record as the host makes it from a name: the tags after "_taged_".
function meme(name: string, folder = '/memes'): MemeFile {
  const stem = name.slice(0, name.lastIndexOf('.'))
  const tagText = stem.includes('_taged_') ? stem.slice(stem.indexOf('_taged_') + 7) : ''
  const tags = tagText.split('_').filter((tag) => tag !== '')
  return { name, path: `${folder}/${name}`, is_tagged: name.includes('taged'), tags }
}

function change(
  parts: { renamed?: [string, string][]; removed?: string[]; added?: string[]; changed?: string[] },
  folder = '/memes',
): FolderChange {
  return {
    folder,
    renamed: (parts.renamed ?? []).map(([from, to]) => ({ from: `${folder}/${from}`, to: meme(to, folder) })),
    removed: (parts.removed ?? []).map((name) => `${folder}/${name}`),
    added: (parts.added ?? []).map((name) => meme(name, folder)),
    changed: (parts.changed ?? []).map((name) => `${folder}/${name}`),
  }
}

let errorSpy: ReturnType<typeof vi.spyOn>

beforeEach(() => {
  setActivePinia(createPinia())
  vi.mocked(invokeCommand).mockReset()
  errorSpy = vi.spyOn(console, 'error').mockImplementation(() => {})
})

async function storeWith(names: string[], tags: string[] = []) {
  fakeBackend({ scan_folder: () => names.map((name) => meme(name)), save_tags: () => null })
  const store = useMemeStore()
  store.allTags = tags
  await store.scanFolder('/memes')
  return store
}

const names = (files: MemeFile[]) => files.map((file) => file.name)

// How often the views were told the listing changed.
function updatesOf(store: ReturnType<typeof useMemeStore>) {
  const seen = { count: -1 }
  watchEffect(
    () => {
      void store.allFiles
      seen.count++
    },
    { flush: 'sync' },
  )
  return seen
}

describe('changes from other programs', () => {
  test('added, removed and renamed in one update: renamed in place, new ones at the end, found by the search', async () => {
    const store = await storeWith(['a.png', 'b.png', 'c.png', 'd.png'], ['x'])
    const listing = store.allFiles
    const c = store.allFiles[2]
    const updates = updatesOf(store)
    store.applyFolderChange(
      change({ renamed: [['c.png', 'c_taged_猫.png']], removed: ['b.png'], added: ['new 开心.gif', 'e.png'] }),
    )
    expect(updates.count).toBe(1)
    expect(names(store.allFiles)).toEqual(['a.png', 'c_taged_猫.png', 'd.png', 'new 开心.gif', 'e.png'])
    expect(store.allFiles).toBe(listing) // the same listing: views keep their page and selection
    expect(store.allFiles[1]).toBe(c)
    expect(c).toEqual(meme('c_taged_猫.png'))
    store.setSearchQuery('开心')
    expect(names(store.filteredFiles)).toEqual(['new 开心.gif'])
    store.setSearchQuery('猫')
    expect(names(store.filteredFiles)).toEqual(['c_taged_猫.png'])
    store.setSearchQuery('b.png')
    expect(store.filteredFiles).toEqual([])
  })

  test('a change applied again, or naming what the listing already shows, changes nothing', async () => {
    const store = await storeWith(['a.png', 'b.png'])
    const once = change({ renamed: [['a.png', 'z.png']], removed: ['b.png'], added: ['c.png'] })
    store.applyFolderChange(once)
    const updates = updatesOf(store)
    store.applyFolderChange(once)
    store.applyFolderChange(change({ removed: ['gone.png'], added: ['c.png', 'z.png'] }))
    expect(updates.count).toBe(0)
    expect(names(store.allFiles)).toEqual(['z.png', 'c.png'])
  })

  test.each([
    [
      'two pictures that swapped names',
      [
        ['a.png', 'b.png'],
        ['b.png', 'a.png'],
      ],
      ['b.png', 'a.png', 'c.png'],
    ],
    ['a rename onto a listed name: one record stays', [['a.png', 'c.png']], ['b.png', 'c.png']],
    ['a rename of a picture the listing lacks: it comes', [['x.png', 'y.png']], ['a.png', 'b.png', 'c.png', 'y.png']],
  ] as [string, [string, string][], string[]][])('%s', async (_, renamed, expected) => {
    const store = await storeWith(['a.png', 'b.png', 'c.png'])
    store.applyFolderChange(change({ renamed }))
    expect(names(store.allFiles)).toEqual(expected)
    expect(new Set(store.allFiles.map((file) => file.path)).size).toBe(store.allFiles.length)
  })

  test('changes of another folder are left alone', async () => {
    const store = await storeWith(['a.png'])
    const sent = fakeBackend({})
    store.applyFolderChange(change({ removed: ['a.png'], added: ['b.png'] }, '/other'))
    store.applyFolderChange({ folder: '/other', rescan: true })
    expect(names(store.allFiles)).toEqual(['a.png'])
    expect(sent).toEqual([])
  })

  test('the page stays unless it is no longer there', async () => {
    const store = await storeWith(Array.from({ length: 45 }, (_, i) => `m${i}.png`))
    store.goToPage(3)
    store.applyFolderChange(change({ removed: ['m0.png'], added: ['n.png'] }))
    expect(store.currentPage).toBe(3)
    expect(names(store.paginatedFiles)).toEqual(['m41.png', 'm42.png', 'm43.png', 'm44.png', 'n.png'])
    store.applyFolderChange(change({ removed: ['m41.png', 'm42.png', 'm43.png', 'm44.png', 'n.png'] }))
    expect(store.currentPage).toBe(2)
    expect(store.paginatedFiles).toHaveLength(20)
  })

  test('tags that pictures bring join the vocabulary, which is saved', async () => {
    const store = await storeWith(['a.png'], ['x'])
    const sent = fakeBackend({ save_tags: () => null })
    store.applyFolderChange(change({ added: ['b_taged_x.png'] }))
    expect(sent).toEqual([])
    store.applyFolderChange(change({ added: ['c_taged_新_x.png'], renamed: [['a.png', 'a_taged_旧.png']] }))
    await vi.waitFor(() => expect(namesOf(sent)).toEqual(['save_tags']))
    expect(store.allTags).toEqual(['x', '新', '旧'].sort())
  })

  test('a picture that comes is found by the pinyin of its name and tags', async () => {
    const store = await storeWith(['cat.png'])
    await store.pinyinKeysReady()
    store.applyFolderChange(change({ added: ['熊猫头_taged_开心.gif'] }))
    store.setSearchQuery('xmt')
    expect(names(store.filteredFiles)).toEqual(['熊猫头_taged_开心.gif'])
    store.setSearchQuery('kaixin')
    expect(names(store.filteredFiles)).toEqual(['熊猫头_taged_开心.gif'])
  })

  test('a copy of 5,000 pictures in five events: five updates, each picture once, in order, searchable', async () => {
    const store = await storeWith(['old.png'])
    const updates = updatesOf(store)
    const copied = Array.from({ length: 5000 }, (_, i) => `copy ${i}.png`)
    for (let start = 0; start < copied.length; start += 1000)
      store.applyFolderChange(change({ added: copied.slice(start, start + 1000) }))
    expect(updates.count).toBe(5)
    expect(names(store.allFiles)).toEqual(['old.png', ...copied])
    store.setSearchQuery('copy 4999')
    expect(names(store.filteredFiles)).toEqual(['copy 4999.png'])
  })
})

describe('pictures written by other programs', () => {
  // the revisions outlive a store: each case reads how they moved
  function revisionsOf(names: string[]) {
    return names.map((name) => pictureRevision(`/memes/${name}`))
  }

  test('a picture written since gets a new revision; the listing, its record, the page and the selection stay', async () => {
    const store = await storeWith(Array.from({ length: 45 }, (_, i) => `m${i}.png`))
    store.goToPage(2)
    const listing = store.allFiles
    const record = store.allFiles[25]
    const page = store.paginatedFiles
    const updates = updatesOf(store)
    const [before] = revisionsOf(['m25.png'])
    store.applyFolderChange(change({ changed: ['m25.png'] }))
    const [after] = revisionsOf(['m25.png'])
    expect(after).toBeGreaterThan(before as number)
    expect(updates.count).toBe(0) // no list rebuild: only its addresses change
    expect(store.allFiles).toBe(listing)
    expect(store.allFiles[25]).toBe(record)
    expect(record).toEqual(meme('m25.png')) // the revision is not one of its fields
    expect(store.currentPage).toBe(2)
    expect(store.paginatedFiles).toEqual(page)
    // a later write, or the same event again: yet another address, nothing else
    store.applyFolderChange(change({ changed: ['m25.png'] }))
    expect(revisionsOf(['m25.png'])[0]).toBeGreaterThan(after as number)
    expect(updates.count).toBe(0)
  })

  test.each([
    ['written', change({ changed: ['a.png'] }), ['a.png']],
    [
      'renamed and written: loaded again under its new name',
      change({ renamed: [['a.png', 'r.png']], changed: ['r.png'] }),
      ['a.png', 'r.png'],
    ],
    ['another renamed over it', change({ renamed: [['a.png', 'b.png']] }), ['a.png', 'b.png']],
    ['saved through a temporary file: added again', change({ added: ['b.png'] }), ['b.png']],
    ['removed: whatever comes under its name later is other content', change({ removed: ['b.png'] }), ['b.png']],
    ['a new one written: it is loaded afresh anyway', change({ added: ['n.png'], changed: ['n.png'] }), []],
    ['written but not listed', change({ changed: ['x.png'] }), []],
  ] as [string, FolderChange, string[]][])('%s', async (_, event, bumped) => {
    const all = ['a.png', 'b.png', 'r.png', 'n.png', 'x.png']
    const store = await storeWith(['a.png', 'b.png'])
    const before = revisionsOf(all)
    store.applyFolderChange(event)
    const after = revisionsOf(all)
    expect(all.filter((_, i) => after[i] !== before[i])).toEqual(bumped)
  })
})

describe('while the folder is being read', () => {
  test('changes that come during a scan of their folder apply after its listing', async () => {
    const store = await storeWith(['a.png'])
    const scan = deferred<MemeFile[]>()
    fakeBackend({ scan_folder: () => scan.promise, save_tags: () => null })
    const scanned = store.scanFolder('/memes')
    store.applyFolderChange(change({ added: ['b.png', 'c.png'], removed: ['a.png'] }))
    expect(names(store.allFiles)).toEqual(['a.png'])
    // the listing was read before c.png came and after b.png did
    scan.resolve([meme('a.png'), meme('b.png')])
    await scanned
    expect(names(store.allFiles)).toEqual(['b.png', 'c.png'])
  })

  test('a scan of another folder drops the changes of the folder before', async () => {
    const store = await storeWith(['a.png'])
    const scan = deferred<MemeFile[]>()
    fakeBackend({ scan_folder: () => scan.promise, save_tags: () => null })
    const scanned = store.scanFolder('/other')
    store.applyFolderChange(change({ added: ['b.png'] }))
    store.applyFolderChange(change({ added: ['x.png'] }, '/other'))
    scan.resolve([meme('o.png', '/other')])
    await scanned
    expect(store.allFiles.map((file) => file.path)).toEqual(['/other/o.png', '/other/x.png'])
  })

  test('a rescan keeps each record still there in its place, drops the gone and adds the new at the end', async () => {
    const store = await storeWith(Array.from({ length: 25 }, (_, i) => `m${i}.png`))
    store.goToPage(2)
    const listing = store.allFiles
    const kept = store.allFiles[3]
    const rescan = deferred<MemeFile[]>()
    const sent = fakeBackend({ scan_folder: () => rescan.promise, save_tags: () => null })
    store.applyFolderChange({ folder: '/memes', rescan: true })
    // lost while the folder was read: it is read once more, after
    store.applyFolderChange({ folder: '/memes', rescan: true })
    expect(store.isLoading).toBe(false)
    store.applyFolderChange(change({ added: ['late.png'] })) // after the rescan's listing
    // the system lists in its own order: the grid keeps its own
    rescan.resolve([
      ...Array.from({ length: 25 }, (_, i) => meme(`m${24 - i}.png`)).filter((f) => f.name !== 'm1.png'),
      meme('x.png'),
    ])
    await vi.waitFor(() => expect(store.allFiles.at(-1)?.name).toBe('late.png'))
    expect(namesOf(sent)).toEqual(['scan_folder', 'scan_folder'])
    expect(store.allFiles).toBe(listing)
    expect(store.allFiles[2]).toBe(kept)
    expect(names(store.allFiles)).toEqual([
      'm0.png',
      ...Array.from({ length: 23 }, (_, i) => `m${i + 2}.png`),
      'x.png',
      'late.png',
    ])
    expect(store.currentPage).toBe(2)
    expect(store.isLoading).toBe(false)
  })

  test('a rescan asks for the watch again first: the one before may have ended with its folder', async () => {
    const store = await storeWith(['a.png'])
    const sent = fakeBackend({ watch_folder: () => null, scan_folder: () => [meme('a.png'), meme('b.png')] })
    store.applyFolderChange({ folder: '/memes', rescan: true })
    await vi.waitFor(() => expect(names(store.allFiles)).toEqual(['a.png', 'b.png']))
    expect(sent).toEqual([
      { name: 'watch_folder', args: { folderPath: '/memes' } },
      { name: 'scan_folder', args: { folderPath: '/memes' } },
    ])
  })

  test('a failed rescan keeps the listing and is logged', async () => {
    const store = await storeWith(['a.png'])
    fakeBackend({
      scan_folder: () => {
        throw 'Folder does not exist'
      },
    })
    store.applyFolderChange({ folder: '/memes', rescan: true })
    await vi.waitFor(() =>
      expect(errorSpy).toHaveBeenCalledWith('Failed to scan folder again:', 'Folder does not exist'),
    )
    expect(names(store.allFiles)).toEqual(['a.png'])
    store.applyFolderChange(change({ added: ['b.png'] }))
    expect(names(store.allFiles)).toEqual(['a.png', 'b.png'])
  })
})

describe('the watch', () => {
  test('a scan of a folder not watched asks for its watch first, and only then', async () => {
    const useStore = useMemeStore()
    const sent = fakeBackend({ watch_folder: () => null, scan_folder: () => [], save_tags: () => null })
    await useStore.scanFolder('/memes')
    await useStore.scanFolder('/memes')
    await useStore.scanFolder('/other')
    expect(sent.filter((command) => command.name !== 'save_tags')).toEqual([
      { name: 'watch_folder', args: { folderPath: '/memes' } },
      { name: 'scan_folder', args: { folderPath: '/memes' } },
      { name: 'scan_folder', args: { folderPath: '/memes' } },
      { name: 'watch_folder', args: { folderPath: '/other' } },
      { name: 'scan_folder', args: { folderPath: '/other' } },
    ])
  })

  test('a watch that fails is logged, the scan goes on, and the next scan asks again', async () => {
    const store = useMemeStore()
    const sent = fakeBackend({
      watch_folder: () => {
        throw 'no window is open'
      },
      scan_folder: () => [meme('a.png')],
      save_tags: () => null,
    })
    await store.scanFolder('/memes')
    await store.scanFolder('/memes')
    expect(names(store.allFiles)).toEqual(['a.png'])
    expect(errorSpy).toHaveBeenCalledWith('Failed to watch folder:', 'no window is open')
    expect(namesOf(sent).filter((name) => name === 'watch_folder')).toHaveLength(2)
  })
})

// The application's own renames show as changes too, before or after the command's answer.
describe("the application's own renames", () => {
  type Arrival = 'before' | 'after'
  const orders: [string, Arrival, (from: string, to: string) => FolderChange[]][] = [
    ['as a rename, before the answer', 'before', (from, to) => [change({ renamed: [[from, to]] })]],
    ['as a rename, after the answer', 'after', (from, to) => [change({ renamed: [[from, to]] })]],
    ['as gone and come, before the answer', 'before', (from, to) => [change({ removed: [from], added: [to] })]],
    [
      'the new name first, the old one gone later',
      'before',
      (from, to) => [change({ added: [to] }), change({ removed: [from] })],
    ],
  ]

  // the changes that come before the answer, and those that come after it
  function split(arrival: Arrival, events: FolderChange[]): [FolderChange[], FolderChange[]] {
    return arrival === 'before' ? [events.slice(0, 1), events.slice(1)] : [[], events]
  }

  test.each(orders)(
    'a save %s: one record under the new name, and the undo step knows the old tags',
    async (_, arrival, changes) => {
      const store = await storeWith(['a_taged_旧.png', 'b.png'], ['旧'])
      const answer = deferred<string>()
      fakeBackend({ rename_with_tags: () => answer.promise, save_tags: () => null })
      const saved = store.tagFile('/memes/a_taged_旧.png', ['新'])
      const [first, later] = split(arrival, changes('a_taged_旧.png', 'a_taged_新.png'))
      first.forEach(store.applyFolderChange)
      answer.resolve('/memes/a_taged_新.png')
      await saved
      later.forEach(store.applyFolderChange)
      expect(names(store.allFiles).sort()).toEqual(['a_taged_新.png', 'b.png'])
      expect(store.allFiles.find((file) => file.name === 'a_taged_新.png')).toEqual(meme('a_taged_新.png'))
      expect(useUndoStore().steps.at(-1)?.changes).toEqual([
        {
          path: '/memes/a_taged_新.png',
          oldName: 'a_taged_旧.png',
          oldTags: ['旧'],
          identity: identityOf('/memes/a_taged_旧.png'),
        },
      ])
      expect(pictureRevision('/memes/a_taged_新.png')).toBe(0) // the picture it saved is not loaded again
    },
  )

  test.each(orders)(
    'a tag pass %s, then its undo: one record a picture, under the name put back',
    async (_, arrival, changes) => {
      const store = await storeWith(['a_taged_x.png', 'b_taged_x_y.png', 'c.png'], ['x', 'y'])
      const passed: [string, string][] = [
        ['a_taged_x.png', 'a_taged_.png'],
        ['b_taged_x_y.png', 'b_taged_y.png'],
      ]
      const events = passed.map(([from, to]) => split(arrival, changes(from, to)))
      const undone = passed.map(([from, to]) => split(arrival, changes(to, from)))
      fakeBackend({
        rename_batch: async (args) => {
          const outcomes = await batchOf(renamedPath)(args)
          for (const [first] of events) first.forEach(store.applyFolderChange)
          return outcomes
        },
        restore_names: (args) => {
          for (const [first] of undone) first.forEach(store.applyFolderChange)
          return (args.names as string[]).map((name) => ({ path: `/memes/${name}` }))
        },
        save_tags: () => null,
      })
      await store.deleteTag('x')
      for (const [, later] of events) later.forEach(store.applyFolderChange)
      expect(names(store.allFiles).sort()).toEqual(['a_taged_.png', 'b_taged_y.png', 'c.png'])
      expect(
        useUndoStore()
          .steps.at(-1)
          ?.changes.map((c) => c.oldTags),
      ).toEqual([['x'], ['x', 'y']])

      await store.undoLast()
      for (const [, later] of undone) later.forEach(store.applyFolderChange)
      expect(names(store.allFiles).sort()).toEqual(['a_taged_x.png', 'b_taged_x_y.png', 'c.png'])
      expect(store.allFiles.find((file) => file.name === 'b_taged_x_y.png')?.tags).toEqual(['x', 'y'])
    },
  )

  test('a picture moved to the trash, its removal seen first: the listing loses it once', async () => {
    const store = await storeWith(['a.png', 'b.png', 'c.png'])
    const trashed = deferred<null>()
    fakeBackend({ trash_picture: () => trashed.promise })
    const trashing = store.trashPicture('/memes/b.png')
    store.applyFolderChange(change({ removed: ['b.png'] }))
    trashed.resolve(null)
    await trashing
    store.applyFolderChange(change({ removed: ['b.png'] }))
    expect(names(store.allFiles)).toEqual(['a.png', 'c.png'])
  })
})

// A record with the tags given, whatever its name says.
function record(name: string, tags: string[] = []): MemeFile {
  return { name, path: `/memes/${name}`, is_tagged: tags.length > 0, tags }
}

async function storeWithRecords(files: MemeFile[], tags: string[] = []) {
  fakeBackend({ scan_folder: () => files, save_tags: () => null })
  const store = useMemeStore()
  store.allTags = tags
  await store.scanFolder('/memes')
  return store
}

describe('scanFolder', () => {
  test('keeps the delivered records, goes to page 1, merges and saves a sorted vocabulary', async () => {
    const files = [record('b.png', ['b', 'Z']), record('a.png', ['a'])]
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
    const store = await storeWithRecords([record('a.png')])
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
