import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, expect, test, vi } from 'vitest'
import { invokeCommand } from '@/bridge/client'
import type { MemeFile } from '@/domain/records'
import { RENAME_BATCH, useMemeStore } from '@/stores/memes'
import { tagListError } from '@/domain/tagNames'
import { useTagPassStore, type PictureFailure } from '@/stores/tagPasses'
import { useUndoStore } from '@/stores/undo'
import { batchOf, fakeBackend, namesOf, renamedPath, type CommandHandler } from '@/test/commands'

vi.mock('@/bridge/client', () => ({ invokeCommand: vi.fn(), localFileUrl: vi.fn() }))

function meme(name: string, tags: string[] = []): MemeFile {
  return { name, path: `/memes/${name}`, is_tagged: tags.length > 0, tags }
}

beforeEach(() => {
  setActivePinia(createPinia())
  vi.mocked(invokeCommand).mockReset()
  vi.spyOn(console, 'error').mockImplementation(() => {})
})

async function storeWith(files: MemeFile[]) {
  fakeBackend({ scan_folder: () => files, save_tags: () => null })
  await useMemeStore().scanFolder('/memes')
  return useTagPassStore()
}

const long = `${'长'.repeat(83)}.png` // 253 bytes: no room for another tag on Linux

test.each<[string, MemeFile[], CommandHandler, string[], { done: number; failed: PictureFailure[] }]>([
  [
    'a picture whose rename fails keeps its name, the others keep their tags',
    [meme('a.png'), meme('b.png'), meme('c.png')],
    batchOf((rename) => {
      if (rename.filePath === '/memes/b.png') throw 'Permission denied (os error 13)'
      return renamedPath(rename)
    }),
    ['a_taged_x.png', 'b.png', 'c_taged_x.png'],
    { done: 2, failed: [{ name: 'b.png', reason: '改名失败：Permission denied (os error 13)' }] },
  ],
  [
    'a name that would grow too long is refused before the request, the others go',
    [meme(long), meme('b.png', ['y'])],
    batchOf(renamedPath),
    [long, 'b_taged_y_x.png'],
    { done: 1, failed: [{ name: long, reason: tagListError(long, ['x'], 'linux')! }] },
  ],
  [
    'a request that fails as a whole names every picture',
    [meme('a.png'), meme('b.png')],
    () => {
      throw 'the backend stopped'
    },
    ['a.png', 'b.png'],
    {
      done: 0,
      failed: [
        { name: 'a.png', reason: 'the backend stopped' },
        { name: 'b.png', reason: 'the backend stopped' },
      ],
    },
  ],
  [
    'a picture that carries the tags already is not renamed',
    [meme('a_taged_x.png', ['x']), meme('b.png')],
    batchOf(renamedPath),
    ['a_taged_x.png', 'b_taged_x.png'],
    { done: 1, failed: [] },
  ],
])('%s', async (_, files, renameBatch, names, outcome) => {
  const passes = await storeWith(files)
  const sent = fakeBackend({ rename_batch: renameBatch, save_tags: () => null })
  const answer = await passes.addTagsToMany(
    files.map((file) => file.path),
    ['x'],
  )
  expect(useMemeStore().allFiles.map((file) => file.name)).toEqual(names)
  expect(answer).toEqual(outcome)
  expect(namesOf(sent).filter((name) => name === 'rename_batch').length).toBeLessThanOrEqual(1)
  // one step of the journal, whatever failed
  expect(useUndoStore().steps.length).toBe(outcome.done > 0 ? 1 : 0)
})

test('more pictures than a request carries go in several requests and one step', async () => {
  const files = Array.from({ length: RENAME_BATCH + 3 }, (_, i) => meme(`m${i}.png`))
  const passes = await storeWith(files)
  const sent = fakeBackend({ rename_batch: batchOf(renamedPath), save_tags: () => null })
  await passes.addTagsToMany(
    files.map((file) => file.path),
    ['x', '新'],
  )
  expect(namesOf(sent).filter((name) => name === 'rename_batch')).toHaveLength(2)
  const steps = useUndoStore().steps
  expect(steps).toHaveLength(1)
  expect(steps[0]!.changes).toHaveLength(RENAME_BATCH + 3)
  expect(steps[0]!.label).toBe(`给 ${RENAME_BATCH + 3} 张图片加上标签「x、新」`)
  expect(steps[0]!.addedTags.sort()).toEqual(['x', '新'])
})

test('a batch waits for no pass: while another pass runs it is refused and renames nothing', async () => {
  const passes = await storeWith([meme('a.png', ['t']), meme('b.png')])
  let release!: () => void
  fakeBackend({
    rename_batch: () => new Promise((done) => (release = () => done([{ path: '/memes/a.png' }]))),
    save_tags: () => null,
  })
  const deletion = passes.deleteTag('t')
  await expect(passes.addTagsToMany(['/memes/b.png'], ['x'])).resolves.toEqual({
    refused: '正在处理其他标签，请稍候',
  })
  release()
  await deletion
})
