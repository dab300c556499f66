import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, test, vi } from 'vitest'
import { computed } from 'vue'
import { invokeCommand } from '@/bridge/client'
import { RENAME_BATCH, mergeTag, useMemeStore } from '@/stores/memes'
import type { MemeFile } from '@/domain/records'
import { useSettingsStore } from '@/stores/settings'
import {
  batchOf,
  deferred,
  fakeBackend,
  identityOf,
  namesOf,
  renamedPath,
  renamesOf,
  type CommandArgs,
} from '@/test/commands'

vi.mock('@/bridge/client', () => ({ invokeCommand: vi.fn(), localFileUrl: vi.fn() }))

function meme(name: string, tags: string[] = []): MemeFile {
  return { name, path: `/memes/${name}`, is_tagged: tags.length > 0, tags }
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
  test('renames the carriers in one batch, a failure on its own, and saves once at the end', async () => {
    const first = meme('a_taged_x_y.png', ['x', 'y'])
    const second = meme('b_taged_x.png', ['x'])
    const other = meme('c_taged_y.png', ['y'])
    const third = meme('d_taged_y_x_x.png', ['y', 'x', 'x'])
    const store = await storeWith([first, second, other, third], ['x', 'y'])
    const sent = fakeBackend({
      rename_batch: batchOf((args) => {
        if (args.filePath === second.path) throw 'Failed to rename file: Permission denied (os error 13)'
        return renamedPath(args)
      }),
      save_tags: () => null,
    })

    await expect(store.deleteTag('x')).resolves.toBe(true)

    expect(sent).toEqual([
      {
        name: 'rename_batch',
        args: {
          renames: [
            { filePath: '/memes/a_taged_x_y.png', tags: ['y'] },
            { filePath: '/memes/b_taged_x.png', tags: [] },
            { filePath: '/memes/d_taged_y_x_x.png', tags: ['y'] },
          ],
        },
      },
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

  test('a batch refused whole loses no record and the pass goes on', async () => {
    const files = Array.from({ length: RENAME_BATCH + 1 }, (_, i) => meme(`p${i}_taged_x.png`, ['x']))
    const store = await storeWith(files, ['x'])
    let batches = 0
    fakeBackend({
      rename_batch: (args) => {
        if (batches++ === 0) throw 'Command bridge is not available: rename_batch'
        return batchOf(renamedPath)(args)
      },
      save_tags: () => null,
    })
    await store.deleteTag('x')
    expect(files.slice(0, RENAME_BATCH).every((file) => file.tags[0] === 'x')).toBe(true)
    expect(files[RENAME_BATCH]!.path).toBe(`/memes/p${RENAME_BATCH}_taged_.png`)
    expect(errorSpy).toHaveBeenCalledWith('Failed to update files:', 'Command bridge is not available: rename_batch')
  })

  test('reports its progress a batch at a time and clears it with the vocabulary change', async () => {
    const total = 2 * RENAME_BATCH + 3
    const files = Array.from({ length: total }, (_, i) => meme(`p${i}_taged_x.png`, ['x']))
    const store = await storeWith([...files, meme('c_taged_y.png', ['y'])], ['x', 'y'])
    const seen: unknown[] = []
    const sent = fakeBackend({
      rename_batch: (args) => {
        seen.push({ ...store.tagPass })
        return batchOf(renamedPath)(args)
      },
      save_tags: () => {
        seen.push(store.tagPass)
        return null
      },
    })
    expect(store.tagPass).toBeNull()
    const running = store.deleteTag('x')
    expect(store.tagPass).toEqual({ tag: 'x', kind: 'delete', done: 0, total: 0 })
    await running
    expect(seen).toEqual([
      { tag: 'x', kind: 'delete', done: 0, total },
      { tag: 'x', kind: 'delete', done: RENAME_BATCH, total },
      { tag: 'x', kind: 'delete', done: 2 * RENAME_BATCH, total },
      null,
    ])
    expect(renamesOf(sent)).toHaveLength(total)
    expect(store.tagPass).toBeNull()
  })

  test('a picture that loses its only tag becomes untagged and is searched by its new name', async () => {
    const file = meme('cat_taged_x.png', ['x'])
    const store = await storeWith([file], ['x'])
    fakeBackend({ rename_batch: batchOf(() => '/memes/cat_taged_.png'), save_tags: () => null })
    await store.deleteTag('x')
    expect(file).toEqual({ name: 'cat_taged_.png', path: '/memes/cat_taged_.png', is_tagged: false, tags: [] })
    expect(store.untaggedFiles).toEqual([file])
    store.setSearchQuery('x')
    expect(store.filteredFiles).toEqual([])
  })
})

describe('renameTag', () => {
  test.each([
    [['猫'], ['猫咪']],
    [
      ['a', '猫', 'b'],
      ['a', '猫咪', 'b'],
    ],
    // a picture carrying both keeps one, at the place of the first
    [
      ['猫', 'a', '猫咪'],
      ['猫咪', 'a'],
    ],
    [
      ['猫咪', 'a', '猫'],
      ['猫咪', 'a'],
    ],
    [
      ['a', '猫', '猫', 'b', '猫咪'],
      ['a', '猫咪', 'b'],
    ],
    [
      ['a', 'a', '猫'],
      ['a', 'a', '猫咪'],
    ],
  ])('%j becomes %j', (tags, merged) => {
    expect(mergeTag(tags, '猫', '猫咪')).toEqual(merged)
  })

  test('a new name that is already a tag merges the two in every carrier and in the vocabulary', async () => {
    const both = meme('a_taged_猫_开心_猫咪.png', ['猫', '开心', '猫咪'])
    const old = meme('b_taged_猫.gif', ['猫'])
    const target = meme('c_taged_猫咪.png', ['猫咪'])
    const store = await storeWith([both, old, target], ['开心', '猫', '猫咪'])
    const sent = fakeBackend({ rename_batch: batchOf(renamedPath), save_tags: () => null })

    await expect(store.renameTag('猫', '猫咪')).resolves.toEqual({ failed: 0 })

    expect(renamesOf(sent)).toEqual([
      { filePath: '/memes/a_taged_猫_开心_猫咪.png', tags: ['猫咪', '开心'] },
      { filePath: '/memes/b_taged_猫.gif', tags: ['猫咪'] },
    ])
    expect(both).toEqual(meme('a_taged_猫咪_开心.png', ['猫咪', '开心']))
    expect(old).toEqual(meme('b_taged_猫咪.gif', ['猫咪']))
    expect(target).toEqual(meme('c_taged_猫咪.png', ['猫咪']))
    expect(store.allTags).toEqual(['开心', '猫咪'])
    expect(sent.at(-1)).toEqual({ name: 'save_tags', args: { tags: ['开心', '猫咪'] } })
    expect(store.tagPass).toBeNull()
  })

  test('a rename takes its sorted place; a picture whose rename failed is counted and keeps its tag, in the vocabulary too', async () => {
    const files = [meme('a_taged_b.png', ['b']), meme('c_taged_b.png', ['b'])]
    const store = await storeWith(files, ['a', 'b'])
    fakeBackend({
      rename_batch: batchOf((args) => {
        if (args.filePath === '/memes/c_taged_b.png') throw 'Failed to rename file: File exists (os error 17)'
        return renamedPath(args)
      }),
      save_tags: () => null,
    })
    // the notice names why: the merged name is taken
    await expect(store.renameTag('b', '0')).resolves.toEqual({
      failed: 1,
      reason: '「c_taged_b.png」无法改名为「c_taged_0.png」：已有同名文件',
    })
    expect(files.map((file) => file.tags)).toEqual([['0'], ['b']])
    expect(store.allTags).toEqual(['0', 'a', 'b'])
  })

  test.each([
    ['while a deletion runs', 'x', '正在处理其他标签，请稍候'],
    ['when a new name would be too long', 'y'.repeat(250), 'a_taged_x.png：标签太长：文件名会超出系统上限'],
  ])('refused %s, before any rename', async (_case, newName, message) => {
    const store = await storeWith([meme('a_taged_x.png', ['x']), meme('b_taged_y.png', ['y'])], ['x', 'y'])
    const rename = deferred<unknown>()
    const sent = fakeBackend({ rename_batch: () => rename.promise, save_tags: () => null })
    const deletion = message.startsWith('正在') ? store.deleteTag('y') : null
    await flushMicrotasks()
    const outcome = await store.renameTag('x', newName)
    expect('refused' in outcome && outcome.refused.startsWith(message)).toBe(true)
    expect(renamesOf(sent).filter((args) => args.filePath === '/memes/a_taged_x.png')).toEqual([])
    expect(store.allTags).toContain('x')
    rename.resolve([{ path: '/memes/b_taged_.png' }])
    await deletion
    expect(store.tagPass).toBeNull()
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
      rename_batch: batchOf(renamedPath),
    })
    const answer = async (folder: string, files: MemeFile[] | string) => {
      // a scan of a folder not yet watched is sent once the watch is asked for
      await new Promise((settle) => setTimeout(settle, 0))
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
  ])(
    'overlapping scans, the older %s: only the newest applies and ends the loading',
    async (_, order, loadingAfterFirst) => {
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
    },
  )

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
    expect(renamesOf(sent)).toEqual([{ filePath: '/chosen/b_taged_x_y.png', tags: ['y'] }])
    expect(store.allFiles.map((file) => file.path)).toEqual(['/chosen/b_taged_y.png', '/chosen/c.png'])
    expect(store.allTags).toEqual(['y'])
  })

  test('a tag deletion that meets a rescan renames the records of the new listing', async () => {
    const store = await storeWith([meme('a_taged_x.png', ['x']), meme('b_taged_x.png', ['x'])], ['x'])
    const renamed = deferred<unknown>()
    const rescan = deferred<MemeFile[]>()
    fakeBackend({
      rename_batch: () => renamed.promise,
      scan_folder: () => rescan.promise,
      save_tags: () => null,
    })
    const deletion = store.deleteTag('x')
    await flushMicrotasks()
    const scan = store.scanFolder('/memes')
    rescan.resolve([meme('a_taged_x.png', ['x']), meme('b_taged_x.png', ['x'])])
    await scan
    renamed.resolve([{ path: '/memes/a_taged_.png' }, { path: '/memes/b_taged_.png' }])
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

describe('undoLast', () => {
  // What restore_names answers: each picture's folder with the name put back, or a failure.
  function restoreAll(refused: string[] = []) {
    return (args: CommandArgs) =>
      (args.filePaths as string[]).map((path, i) =>
        refused.includes(path) ? { error: 'File does not exist' } : { path: `/memes/${(args.names as string[])[i]}` },
      )
  }

  test('a save is taken back to the exact old name, untagged again, and the tag it added leaves the vocabulary', async () => {
    const store = await storeWith([meme('a.png'), meme('b.png')], ['旧'])
    const sent = fakeBackend({ rename_with_tags: renamedPath, save_tags: () => null, restore_names: restoreAll() })
    await store.tagFile('/memes/a.png', ['新'])
    expect(store.allTags).toEqual(['新', '旧'])

    expect(await store.undoLast()).toEqual({ label: '保存标签', failed: 0 })

    expect(sent.find((c) => c.name === 'restore_names')?.args).toEqual({
      filePaths: ['/memes/a_taged_新.png'],
      names: ['a.png'],
      identities: [identityOf('/memes/a.png')],
    })
    expect(store.allFiles[0]).toEqual(meme('a.png'))
    expect(store.allTags).toEqual(['旧'])
    expect(await store.undoLast()).toBeNull()
  })

  test('a deletion pass is one step: every carrier gets the tag back, one moved away meanwhile is counted', async () => {
    const store = await storeWith(
      [meme('x_taged_开心_猫.png', ['开心', '猫']), meme('y_taged_开心.png', ['开心']), meme('z.png')],
      ['开心', '猫'],
    )
    fakeBackend({
      rename_batch: batchOf(renamedPath),
      save_tags: () => null,
      restore_names: restoreAll(['/memes/y_taged_.png']),
    })
    await store.deleteTag('开心')
    expect(store.allTags).toEqual(['猫'])

    expect(await store.undoLast()).toEqual({ label: '删除标签「开心」', failed: 1 })

    expect(store.allFiles.map((f) => [f.name, f.tags, f.is_tagged])).toEqual([
      ['x_taged_开心_猫.png', ['开心', '猫'], true],
      ['y_taged_.png', [], false],
      ['z.png', [], false],
    ])
    expect(store.allTags).toEqual(['开心', '猫'])
  })

  test('the journal keeps the newest steps; a failed request keeps the step to try again', async () => {
    const { UNDO_DEPTH } = await import('@/stores/undo')
    expect(UNDO_DEPTH).toBeGreaterThanOrEqual(20)
    const files = Array.from({ length: UNDO_DEPTH + 1 }, (_, i) => meme(`p${i}.png`))
    const store = await storeWith(files)
    fakeBackend({
      rename_with_tags: renamedPath,
      save_tags: () => null,
      restore_names: () => Promise.reject('bridge down'),
    })
    for (const file of files) await store.tagFile(file.path, ['t'])

    await expect(store.undoLast()).rejects.toBe('bridge down')
    fakeBackend({ save_tags: () => null, restore_names: restoreAll() })
    const undone: string[] = []
    for (let outcome = await store.undoLast(); outcome; outcome = await store.undoLast()) undone.push(outcome.label)
    expect(undone).toHaveLength(UNDO_DEPTH)
    // the oldest step fell away: p0 keeps its tag
    expect(store.allFiles.filter((f) => f.is_tagged).map((f) => f.name)).toEqual(['p0_taged_t.png'])
  })

  test('two steps: the newest is taken back first, then the one before it', async () => {
    const store = await storeWith([meme('a.png'), meme('b.png'), meme('c.png')])
    const sent = fakeBackend({
      rename_with_tags: renamedPath,
      save_tags: () => null,
      trash_picture: (args) => `trashed ${args.filePath as string}`,
      restore_names: restoreAll(),
      restore_trashed: (args) => (args.filePaths as string[]).map((path) => ({ path, identity: 'back' })),
    })
    await store.tagFile('/memes/a.png', ['x'])
    await store.tagFile('/memes/b.png', ['y'])
    await store.trashPicture('/memes/c.png')
    const undone = () =>
      sent
        .filter((c) => c.name === 'restore_names' || c.name === 'restore_trashed')
        .map((c) => (c.args.filePaths as string[]).join())

    expect(await store.undoLast()).toEqual({ label: '删除「c.png」', failed: 0 })
    expect(undone()).toEqual(['/memes/c.png'])
    expect(await store.undoLast()).toEqual({ label: '保存标签', failed: 0 })
    expect(undone()).toEqual(['/memes/c.png', '/memes/b_taged_y.png'])
    expect(await store.undoLast()).toEqual({ label: '保存标签', failed: 0 })
    expect(undone()).toEqual(['/memes/c.png', '/memes/b_taged_y.png', '/memes/a_taged_x.png'])
    expect(store.allFiles.map((f) => f.name)).toEqual(['a.png', 'b.png', 'c.png'])
  })

  test('a delete is a step: its picture comes back from the trash into the listing, or the notice says where it is', async () => {
    const store = await storeWith([meme('a.png'), meme('b_taged_猫.png', ['猫'])], ['猫'])
    let answer: unknown = { path: '/memes/b_taged_猫.png', identity: 'trashed b' }
    const sent = fakeBackend({ trash_picture: () => 'trashed b', restore_trashed: () => [answer] })
    await store.trashPicture('/memes/b_taged_猫.png')
    expect(store.allFiles.map((f) => f.name)).toEqual(['a.png'])

    expect(await store.undoLast()).toEqual({ label: '删除「b_taged_猫.png」', failed: 0 })
    expect(sent.at(-1)).toEqual({
      name: 'restore_trashed',
      args: { filePaths: ['/memes/b_taged_猫.png'], identities: ['trashed b'] },
    })
    expect(store.allFiles).toEqual([meme('a.png'), meme('b_taged_猫.png', ['猫'])])

    await store.trashPicture('/memes/a.png')
    answer = { error: '原位置已有同名文件，图片仍在回收站中' }
    expect(await store.undoLast()).toEqual({
      label: '删除「a.png」',
      failed: 0,
      trashStayed: { count: 1, reason: '原位置已有同名文件，图片仍在回收站中' },
    })
    expect(store.allFiles.map((f) => f.name)).toEqual(['b_taged_猫.png'])
  })

  type Store = ReturnType<typeof useMemeStore>
  test.each([
    ['a save', (store: Store) => store.tagFile('/memes/a.png', ['x']), identityOf('/memes/a.png')],
    ['a pass', (store: Store) => store.renameTag('旧', 'x'), 'left /memes/b_taged_x.png'],
  ])('%s whose picture another program replaced since is left alone and counted', async (_, change, identity) => {
    const store = await storeWith([meme('a.png'), meme('b_taged_旧.png', ['旧'])], ['旧'])
    const sent = fakeBackend({
      rename_with_tags: renamedPath,
      rename_batch: (args) =>
        (args.renames as CommandArgs[]).map((rename) => ({
          path: renamedPath(rename),
          identity: `left ${renamedPath(rename)}`,
        })),
      save_tags: () => null,
      // the backend finds another file than the one the step left
      restore_names: (args) =>
        (args.filePaths as string[]).map(() => ({ error: 'The file was replaced by another since' })),
    })
    await change(store)
    const before = store.allFiles.map((f) => f.name)

    expect(await store.undoLast()).toMatchObject({ failed: 1 })

    // the identity of the file the step left goes with the request
    expect(sent.find((c) => c.name === 'restore_names')?.args.identities).toEqual([identity])
    expect(store.allFiles.map((f) => f.name)).toEqual(before)
  })

  test('a tag pass is refused while an undo runs', async () => {
    const store = await storeWith([meme('a.png'), meme('b_taged_x.png', ['x'])], ['x'])
    const restore = deferred<unknown>()
    fakeBackend({ rename_with_tags: renamedPath, save_tags: () => null, restore_names: () => restore.promise })
    await store.tagFile('/memes/a.png', ['y'])
    const undoing = store.undoLast()
    await flushMicrotasks()
    expect(await store.deleteTag('x')).toBe(false)
    expect(await store.renameTag('x', 'z')).toEqual({ refused: '正在撤销，请稍候' })
    expect(await store.undoLast()).toBeNull()
    restore.resolve([{ path: '/memes/a.png' }])
    await undoing
    expect(store.allFiles.map((f) => f.name)).toEqual(['a.png', 'b_taged_x.png'])
  })

  test('refused while a tag pass runs', async () => {
    const store = await storeWith([meme('a_taged_x.png', ['x'])], ['x'])
    const rename = deferred<string>()
    fakeBackend({ rename_batch: batchOf(() => rename.promise), save_tags: () => null, restore_names: restoreAll() })
    const pass = store.deleteTag('x')
    await Promise.resolve()
    expect(await store.undoLast()).toBeNull()
    rename.resolve('/memes/a_taged_.png')
    await pass
    expect(await store.undoLast()).toEqual({ label: '删除标签「x」', failed: 0 })
  })
})
