import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, test, vi } from 'vitest'
import { invokeCommand } from '@/bridge/client'
import { DUPLICATES_PROGRESS_EVENT, SEARCH_STOPPED, unionOfTags, useDuplicateStore } from '@/stores/duplicates'
import { useMemeStore } from '@/stores/memes'
import type { DuplicateGroup, DuplicatePicture, MemeFile } from '@/domain/records'
import { useUndoStore } from '@/stores/undo'
import { deferred, fakeBackend, identityOf, namesOf, type CommandHandler } from '@/test/commands'

vi.mock('@/bridge/client', async (original) => ({
  ...(await original<typeof import('@/bridge/client')>()),
  invokeCommand: vi.fn(),
}))

beforeEach(() => {
  setActivePinia(createPinia())
  vi.mocked(invokeCommand).mockReset()
  vi.spyOn(console, 'error').mockImplementation(() => {})
})

// each its own file unless told
function picture(name: string, tags: string[] = [], identity = `1:${name}`): DuplicatePicture {
  return { path: `/memes/${name}`, name, size: 1000, width: 10, height: 10, tags, identity, other_names: [] }
}

function group(kind: DuplicateGroup['kind'], ...pictures: DuplicatePicture[]): DuplicateGroup {
  return { kind, pictures }
}

const record = (p: DuplicatePicture): MemeFile => ({
  name: p.name,
  path: p.path,
  is_tagged: p.tags.length > 0,
  tags: p.tags,
})

// The tagged name the backend would give, in the same folder.
function renamed(args: Record<string, unknown>): string {
  const path = args.filePath as string
  const dot = path.lastIndexOf('.')
  const base = path.slice(0, dot).split('_taged_')[0]
  return `${base}_taged_${(args.tags as string[]).join('_')}${path.slice(dot)}`
}

// A folder listed by the meme store and the groups found in it.
async function searched(groups: DuplicateGroup[], handlers: Record<string, CommandHandler> = {}) {
  const files = new Map<string, MemeFile>()
  for (const g of groups) for (const p of g.pictures) files.set(p.path, record(p))
  fakeBackend({ scan_folder: () => [...files.values()], save_tags: () => null })
  await useMemeStore().scanFolder('/memes')
  const sent = fakeBackend({
    find_duplicates: () => ({ groups, pictures: files.size, skipped: 0 }),
    trash_picture: (args) => `trashed ${args.filePath as string}`,
    rename_with_tags: renamed,
    save_tags: () => null,
    ...handlers,
  })
  const duplicates = useDuplicateStore()
  await duplicates.search('/memes')
  return { duplicates, sent }
}

test.each([
  [['a'], [['b'], ['c']], ['a', 'b', 'c']],
  [
    ['b', 'a'],
    [
      ['a', 'c'],
      ['c', 'd', 'b'],
    ],
    ['b', 'a', 'c', 'd'],
  ],
  [[], [['x', 'y'], []], ['x', 'y']],
  [['a'], [], ['a']],
])('the kept %j with %j carry %j', (kept, others, union) => {
  expect(
    unionOfTags(
      kept,
      others.map((tags, i) => picture(`${i}.png`, tags)),
    ),
  ).toEqual(union)
})

describe('keeping one of a group', () => {
  test('the kept one takes their tags first, its own first, and then the others go to the trash', async () => {
    const a = picture('a_taged_猫.png', ['猫'])
    const b = picture('b_taged_狗_猫.png', ['狗', '猫'])
    const c = picture('c_taged_鸟.png', ['鸟'])
    const other = group('identical', picture('x.gif'), picture('y.gif'))
    const { duplicates, sent } = await searched([group('similar', a, b, c), other])
    sent.length = 0

    const outcome = await duplicates.keep(duplicates.groups[0]!, a)

    expect(sent).toEqual([
      { name: 'rename_with_tags', args: { filePath: a.path, tags: ['猫', '狗', '鸟'] } },
      { name: 'save_tags', args: expect.anything() },
      { name: 'trash_picture', args: { filePath: b.path, spareIdentity: a.identity } },
      { name: 'trash_picture', args: { filePath: c.path, spareIdentity: a.identity } },
    ])
    const kept = { ...a, path: '/memes/a_taged_猫_狗_鸟.png', name: 'a_taged_猫_狗_鸟.png', tags: ['猫', '狗', '鸟'] }
    expect(outcome).toEqual({ kept, trashed: [b, c], failed: [], addedTags: ['狗', '鸟'] })
    // the group is done with; the others stay
    expect(duplicates.groups).toEqual([other])
    // the listing and the undo journal follow: the keep is one step, its rename and its deletes
    const memes = useMemeStore()
    expect(memes.allFiles.map((file) => file.path).sort()).toEqual([kept.path, '/memes/x.gif', '/memes/y.gif'])
    expect(useUndoStore().steps).toEqual([
      {
        label: '保留「a_taged_猫.png」',
        changes: [{ path: kept.path, oldName: a.name, oldTags: ['猫'], identity: identityOf(a.path) }],
        trashed: [
          { path: b.path, tags: ['狗', '猫'], identity: `trashed ${b.path}` },
          { path: c.path, tags: ['鸟'], identity: `trashed ${c.path}` },
        ],
        addedTags: [],
        removedTags: [],
        undone: expect.any(Function),
      },
    ])
  })

  test('another name of the kept file is never trashed, and leaves the group with the others', async () => {
    // as a group of an older search holds them, or the page's listing after a rename
    const target = picture('cat_taged_猫.png', ['猫'], '7:42')
    const link = picture('link.png', [], '7:42')
    const copy = picture('copy.png', [], '7:43')
    const { duplicates, sent } = await searched([group('identical', target, link, copy)])
    sent.length = 0

    const outcome = await duplicates.keep(duplicates.groups[0]!, link)

    expect(sent.filter((command) => command.name === 'trash_picture')).toEqual([
      { name: 'trash_picture', args: { filePath: copy.path, spareIdentity: '7:42' } },
    ])
    expect(outcome).toMatchObject({ trashed: [copy], failed: [] })
    expect(duplicates.groups).toEqual([])
  })

  test('pictures whose files are not known are no names of one file', async () => {
    const a = picture('a.png', [], '')
    const b = picture('b.png', [], '')
    const { duplicates, sent } = await searched([group('identical', a, b)])
    sent.length = 0

    await duplicates.keep(duplicates.groups[0]!, a)

    expect(sent.filter((command) => command.name === 'trash_picture')).toEqual([
      { name: 'trash_picture', args: { filePath: b.path } },
    ])
  })

  test('a picture that stays keeps its tags, which the kept one carries too, and the group goes on with it', async () => {
    const a = picture('a.png')
    const b = picture('b_taged_狗.png', ['狗'])
    const c = picture('c_taged_鸟.png', ['鸟'])
    const { duplicates, sent } = await searched([group('identical', a, b, c)], {
      trash_picture: (args) => {
        if (args.filePath === b.path) throw '无法移到回收站，图片仍在原处：Permission denied (os error 13)'
        return `trashed ${args.filePath as string}`
      },
    })
    sent.length = 0

    const outcome = await duplicates.keep(duplicates.groups[0]!, a)

    expect(namesOf(sent)).toEqual(['rename_with_tags', 'save_tags', 'trash_picture', 'trash_picture'])
    expect(sent[0]!.args).toEqual({ filePath: a.path, tags: ['狗', '鸟'] })
    const kept = { ...a, path: '/memes/a_taged_狗_鸟.png', name: 'a_taged_狗_鸟.png', tags: ['狗', '鸟'] }
    expect(outcome).toEqual({
      kept,
      trashed: [c],
      failed: [{ picture: b, error: '无法移到回收站，图片仍在原处：Permission denied (os error 13)' }],
      addedTags: ['狗', '鸟'],
    })
    expect(duplicates.groups).toEqual([group('identical', kept, b)])
  })

  test('when none went, the kept one carries their tags and the group stays', async () => {
    const a = picture('a.png')
    const b = picture('b_taged_狗.png', ['狗'])
    const { duplicates, sent } = await searched([group('identical', a, b)], {
      trash_picture: () => {
        throw '图片已不在文件夹中'
      },
    })
    sent.length = 0
    const outcome = await duplicates.keep(duplicates.groups[0]!, a)
    expect(namesOf(sent)).toEqual(['rename_with_tags', 'save_tags', 'trash_picture'])
    const kept = { ...a, path: '/memes/a_taged_狗.png', name: 'a_taged_狗.png', tags: ['狗'] }
    expect(outcome).toMatchObject({
      kept,
      trashed: [],
      addedTags: ['狗'],
      failed: [{ picture: b, error: '图片已不在文件夹中' }],
    })
    expect(duplicates.groups).toEqual([group('identical', kept, b)])
  })

  test('others without new tags leave the kept name alone', async () => {
    const a = picture('a_taged_猫_狗.png', ['猫', '狗'])
    const b = picture('b_taged_狗.png', ['狗'])
    const { duplicates, sent } = await searched([group('similar', a, b, picture('c.png'))])
    sent.length = 0
    const outcome = await duplicates.keep(duplicates.groups[0]!, a)
    expect(namesOf(sent)).toEqual(['trash_picture', 'trash_picture'])
    expect(outcome).toMatchObject({ kept: a, addedTags: [] })
    expect(duplicates.groups).toEqual([])
  })

  test.each([
    [
      'another picture holds it',
      'Failed to rename file: File exists (os error 17)',
      '无法改名为「cat_taged_猫.png」：已有同名文件',
    ],
    [
      'another picture holds it on Windows',
      'Failed to rename file: Cannot create a file when that file already exists. (os error 183)',
      '无法改名为「cat_taged_猫.png」：已有同名文件',
    ],
    [
      'the system refuses its characters',
      'Failed to rename file: The filename, directory name, or volume label syntax is incorrect. (os error 123)',
      '改名失败：Failed to rename file: The filename, directory name, or volume label syntax is incorrect. (os error 123)',
    ],
  ])('a kept name the picture cannot have (%s) moves nothing, and the refusal says why', async (_, error, why) => {
    // cat.png and its copy; an unrelated picture may already bear the name the kept one would take
    const cat = picture('cat.png')
    const copy = picture('copy_taged_猫.png', ['猫'])
    const { duplicates, sent } = await searched([group('identical', cat, copy)], {
      rename_with_tags: () => {
        throw error
      },
    })
    sent.length = 0

    const outcome = await duplicates.keep(duplicates.groups[0]!, cat)

    expect(outcome).toEqual({ refused: `「cat.png」${why}，没有移走任何图片` })
    expect(namesOf(sent)).toEqual(['rename_with_tags'])
    expect(duplicates.groups).toEqual([group('identical', cat, copy)])
    expect(
      useMemeStore()
        .allFiles.map((file) => file.name)
        .sort(),
    ).toEqual(['cat.png', 'copy_taged_猫.png'])
    expect(useUndoStore().steps).toEqual([])
  })

  test('the undo of a keep brings the others back from the trash and takes the kept name back', async () => {
    const a = picture('a.png')
    const b = picture('b_taged_狗.png', ['狗'])
    const { duplicates, sent } = await searched([group('identical', a, b)], {
      restore_trashed: (args) => (args.filePaths as string[]).map((path) => ({ path, identity: 'back' })),
      restore_names: () => [{ path: a.path, identity: identityOf(a.path) }],
    })
    await duplicates.keep(duplicates.groups[0]!, a)
    sent.length = 0

    const memes = useMemeStore()
    expect(await memes.undoLast()).toEqual({ label: '保留「a.png」', failed: 0 })

    expect(sent.slice(0, 2)).toEqual([
      { name: 'restore_trashed', args: { filePaths: [b.path], identities: [`trashed ${b.path}`] } },
      {
        name: 'restore_names',
        args: { filePaths: ['/memes/a_taged_狗.png'], names: ['a.png'], identities: [identityOf(a.path)] },
      },
    ])
    expect(memes.allFiles.map((file) => [file.name, file.tags])).toEqual([
      ['a.png', []],
      ['b_taged_狗.png', ['狗']],
    ])
    // the group is shown again as it was
    expect(duplicates.groups).toEqual([group('identical', a, b)])
  })

  test('a keep taken back only in part leaves the groups to a new search', async () => {
    const a = picture('a.png')
    const b = picture('b.png')
    const { duplicates } = await searched([group('identical', a, b)], {
      restore_trashed: () => [{ error: '原位置已有同名文件，图片仍在回收站中' }],
    })
    await duplicates.keep(duplicates.groups[0]!, a)
    await useMemeStore().undoLast()
    expect(duplicates.folder).toBeNull()
  })

  test('tags too long for the kept name are refused before anything moves', async () => {
    const long = '标'.repeat(40)
    const a = picture('a.png')
    const others = [1, 2, 3].map((n) => picture(`${n}.png`, [`${long}${n}`]))
    const { duplicates, sent } = await searched([group('similar', a, ...others)])
    sent.length = 0
    const outcome = await duplicates.keep(duplicates.groups[0]!, a)
    expect(outcome).toEqual({ refused: expect.stringMatching(/^a\.png：标签太长：文件名会超出系统上限 \d+ 个字节/) })
    expect(sent).toEqual([])
    expect(duplicates.groups[0]!.pictures).toHaveLength(4)
  })

  test('one group at a time', async () => {
    const trash = deferred<null>()
    const a = picture('a.png')
    const { duplicates, sent } = await searched(
      [group('identical', a, picture('b.png')), group('identical', picture('c.png'), picture('d.png'))],
      {
        trash_picture: () => trash.promise,
      },
    )
    sent.length = 0
    const first = duplicates.keep(duplicates.groups[0]!, a)
    expect(await duplicates.keep(duplicates.groups[1]!, duplicates.groups[1]!.pictures[0]!)).toEqual({
      refused: '正在处理上一组，请稍候',
    })
    trash.resolve(null)
    await first
    expect(namesOf(sent)).toEqual(['trash_picture'])
  })
})

describe('searching', () => {
  const found = (groups: DuplicateGroup[]) => ({ groups, pictures: 7, skipped: 2 })
  const tell = (detail: unknown) => window.dispatchEvent(new CustomEvent(DUPLICATES_PROGRESS_EVENT, { detail }))

  test('progress follows the events until the answer comes', async () => {
    const answer = deferred<unknown>()
    const sent = fakeBackend({ find_duplicates: () => answer.promise })
    const duplicates = useDuplicateStore()
    const search = duplicates.search('/memes')
    expect(sent).toEqual([{ name: 'find_duplicates', args: { folderPath: '/memes' } }])
    expect(duplicates.isSearching).toBe(true)
    tell({ phase: 'looks', done: 3, total: 9 })
    expect(duplicates.progress).toEqual({ phase: 'looks', done: 3, total: 9 })
    const groups = [group('identical', picture('a.png'), picture('b.png'))]
    answer.resolve(found(groups))
    await search
    expect(duplicates).toMatchObject({
      isSearching: false,
      progress: null,
      groups,
      searched: 7,
      skipped: 2,
      folder: '/memes',
    })
    tell({ phase: 'looks', done: 4, total: 9 })
    expect(duplicates.progress).toBe(null)
  })

  test('a newer search wins over an older one, whatever answers first', async () => {
    const older = deferred<unknown>()
    const newer = deferred<unknown>()
    const answers = [older, newer]
    fakeBackend({ find_duplicates: () => answers.shift()!.promise })
    const duplicates = useDuplicateStore()
    const first = duplicates.search('/old')
    const second = duplicates.search('/new')
    const newGroups = [group('similar', picture('n1.png'), picture('n2.png'))]
    newer.resolve(found(newGroups))
    await second
    older.reject(SEARCH_STOPPED)
    await first
    expect(duplicates).toMatchObject({ groups: newGroups, folder: '/new', isSearching: false, error: null })
  })

  test('a cancel stops the search and keeps what was found before', async () => {
    const groups = [group('identical', picture('a.png'), picture('b.png'))]
    const answers = [Promise.resolve(found(groups)), new Promise(() => {})]
    const sent = fakeBackend({ find_duplicates: () => answers.shift(), cancel_duplicates: () => null })
    const duplicates = useDuplicateStore()
    await duplicates.search('/memes')
    void duplicates.search('/memes')
    duplicates.cancel()
    duplicates.cancel() // nothing runs any more
    expect(namesOf(sent)).toEqual(['find_duplicates', 'find_duplicates', 'cancel_duplicates'])
    expect(duplicates).toMatchObject({ isSearching: false, progress: null, groups, error: null })
  })

  test('a failed search says why and shows no groups', async () => {
    fakeBackend({ find_duplicates: () => Promise.reject('Folder does not exist') })
    const duplicates = useDuplicateStore()
    await duplicates.search('/gone')
    expect(duplicates).toMatchObject({ error: 'Folder does not exist', groups: [], folder: null, isSearching: false })
  })
})
