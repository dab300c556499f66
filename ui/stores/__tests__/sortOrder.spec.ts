import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, test, vi } from 'vitest'
import { invokeCommand } from '@/bridge/client'
import type { MemeFile } from '@/domain/records'
import { useListingStore } from '@/stores/listing'
import { useMemeStore } from '@/stores/memes'
import { useRecentlySentStore } from '@/stores/recentlySent'
import { useSortOrderStore } from '@/stores/sortOrder'
import { fakeBackend, namesOf, renamedPath, type CommandHandler } from '@/test/commands'

vi.mock('@/bridge/client', () => ({ invokeCommand: vi.fn(), localFileUrl: vi.fn() }))

function meme(name: string, tags: string[] = []): MemeFile {
  return { name, path: `/memes/${name}`, is_tagged: tags.length > 0, tags }
}

function folder() {
  return [meme('c.png'), meme('a.png', ['开心']), meme('b.png', ['收藏']), meme('d.gif', ['收藏', '猫'])]
}

beforeEach(() => {
  setActivePinia(createPinia())
  vi.mocked(invokeCommand).mockReset()
  vi.spyOn(console, 'error').mockImplementation(() => {})
})

async function scanned(handlers: Record<string, CommandHandler>, files = folder()) {
  const sent = fakeBackend({
    scan_folder: () => files,
    save_tags: () => null,
    save_sort_order: () => null,
    ...handlers,
  })
  const memes = useMemeStore()
  await memes.scanFolder('/memes')
  // the order chosen last, asked with the first listing
  await useSortOrderStore().loadOrder()
  return { sent, memes, sortOrder: useSortOrderStore() }
}

const names = (files: readonly MemeFile[]) => files.map((file) => file.name)

describe('the remembered order', () => {
  test.each<[string, unknown, string[], string]>([
    ['name', 'name', ['a.png', 'b.png', 'c.png', 'd.gif'], 'name'],
    ['sent', 'sent', ['b.png', 'd.gif', 'c.png', 'a.png'], 'sent'],
    ['no choice', null, ['c.png', 'a.png', 'b.png', 'd.gif'], 'default'],
    ['a text that is no order', 'newest', ['c.png', 'a.png', 'b.png', 'd.gif'], 'default'],
  ])('%s: the first listing is shown in it', async (_, saved, shown, order) => {
    const { sent, memes, sortOrder } = await scanned({
      load_sort_order: () => saved,
      get_send_counts: () => ({ '/memes/b.png': 4, '/memes/d.gif': 2, '/elsewhere/x.png': 9 }),
    })
    await vi.waitFor(() => expect(sortOrder.order).toBe(order))
    await vi.waitFor(() => expect(names(memes.filteredFiles)).toEqual(shown))
    // asked once a run, whatever the scans after
    await memes.scanFolder('/memes')
    expect(namesOf(sent).filter((name) => name === 'load_sort_order')).toHaveLength(1)
  })

  test('a load that fails leaves the folder order; a choice is saved and shown at once', async () => {
    const { sent, memes, sortOrder } = await scanned({
      load_sort_order: () => {
        throw 'no app data dir'
      },
      get_picture_times: () => ({ names: 'a.png/c.png/d.gif/b.png', times: [10, 30, 20, 30] }),
    })
    expect(sortOrder.order).toBe('default')
    await sortOrder.setOrder('added')
    expect(sent.find((c) => c.name === 'save_sort_order')?.args).toEqual({ order: 'added' })
    expect(sent.find((c) => c.name === 'get_picture_times')?.args).toEqual({ folderPath: '/memes' })
    // newest first; equal times in the folder's order
    expect(names(memes.filteredFiles)).toEqual(['c.png', 'b.png', 'd.gif', 'a.png'])
    // the search filters the ordered pictures
    memes.setSearchQuery('收藏')
    expect(names(memes.filteredFiles)).toEqual(['b.png', 'd.gif'])
  })

  test('an order chosen before the first listing gets its keys with it', async () => {
    const sent = fakeBackend({
      scan_folder: () => folder(),
      save_tags: () => null,
      save_sort_order: () => null,
      load_sort_order: () => 'name',
      get_picture_times: () => ({ names: 'a.png/c.png/d.gif/b.png', times: [10, 30, 20, 40] }),
    })
    const sortOrder = useSortOrderStore()
    await sortOrder.setOrder('added')
    const memes = useMemeStore()
    await memes.scanFolder('/memes')
    await sortOrder.loadOrder()
    // the choice made stands over the one kept
    expect(sortOrder.order).toBe('added')
    await vi.waitFor(() => expect(names(memes.filteredFiles)).toEqual(['b.png', 'c.png', 'd.gif', 'a.png']))
    expect(namesOf(sent).filter((name) => name === 'get_picture_times')).toHaveLength(1)
  })

  test('a save that fails still orders the view', async () => {
    const { memes, sortOrder } = await scanned({
      save_sort_order: () => {
        throw 'disk full'
      },
    })
    await sortOrder.setOrder('name')
    expect(sortOrder.order).toBe('name')
    expect(names(memes.filteredFiles)).toEqual(['a.png', 'b.png', 'c.png', 'd.gif'])
  })
})

describe('the order by sends', () => {
  test('a renamed picture keeps its place; a copy asks the counts again', async () => {
    let counts: Record<string, number> = { '/memes/a.png': 3, '/memes/c.png': 1 }
    // each scan reads fresh records off the disk
    let disk = folder()
    const { sent, memes, sortOrder } = await scanned({
      scan_folder: () => disk.map((file) => ({ ...file })),
      load_sort_order: () => 'sent',
      get_send_counts: () => counts,
      rename_with_tags: renamedPath,
      get_recently_sent: () => [],
    })
    await vi.waitFor(() => expect(names(memes.filteredFiles)).toEqual(['a.png', 'c.png', 'b.png', 'd.gif']))
    // renamed in place: the record, and so its count, stays
    await memes.tagFile('/memes/a.png', ['新'])
    expect(names(memes.filteredFiles)).toEqual(['a_taged_新.png', 'c.png', 'b.png', 'd.gif'])

    // the backend followed the rename; a copy of c twice more puts it first
    counts = { '/memes/a_taged_新.png': 3, '/memes/c.png': 5 }
    const asked = namesOf(sent).filter((name) => name === 'get_send_counts').length
    await useRecentlySentStore().refresh()
    await vi.waitFor(() => expect(names(memes.filteredFiles)).toEqual(['c.png', 'a_taged_新.png', 'b.png', 'd.gif']))
    expect(namesOf(sent).filter((name) => name === 'get_send_counts')).toHaveLength(asked + 1)

    // a new scan's records take the counts that the backend has now
    disk = [meme('d.gif'), meme('c.png'), meme('b.png'), meme('a_taged_新.png', ['新'])]
    counts = { '/memes/a_taged_新.png': 3, '/memes/c.png': 5, '/memes/d.gif': 4 }
    await memes.scanFolder('/memes')
    expect(sortOrder.order).toBe('sent')
    await vi.waitFor(() => expect(names(memes.filteredFiles)).toEqual(['c.png', 'd.gif', 'a_taged_新.png', 'b.png']))
  })

  test('pictures that come into the folder are ordered by their counts once they settle', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    let counts: Record<string, number> = {}
    const { sent, memes } = await scanned({ load_sort_order: () => 'sent', get_send_counts: () => counts })
    counts = { '/memes/e.png': 1 }
    const asked = namesOf(sent).filter((name) => name === 'get_send_counts').length
    useListingStore().applyChanges([], [], [meme('e.png')])
    useListingStore().applyChanges([], [], [meme('f.png')])
    expect(names(memes.filteredFiles).at(-1)).toBe('f.png')
    vi.advanceTimersByTime(300)
    vi.useRealTimers()
    await vi.waitFor(() => expect(names(memes.filteredFiles)[0]).toBe('e.png'))
    expect(namesOf(sent).filter((name) => name === 'get_send_counts')).toHaveLength(asked + 1)
  })
})

describe('the favourites chip', () => {
  test('shows only the pictures that carry 收藏, in the chosen order, and follows their names', async () => {
    const { memes, sortOrder } = await scanned({ load_sort_order: () => 'name', rename_with_tags: renamedPath })
    sortOrder.setFavouritesOnly(true)
    expect(names(memes.filteredFiles)).toEqual(['b.png', 'd.gif'])
    await memes.tagFile('/memes/c.png', ['收藏'])
    expect(names(memes.filteredFiles)).toEqual(['b.png', 'c_taged_收藏.png', 'd.gif'])
    // the search goes by the new names
    memes.setSearchQuery('c_')
    expect(names(memes.filteredFiles)).toEqual(['c_taged_收藏.png'])
    memes.setSearchQuery('')
    await memes.tagFile('/memes/b.png', [])
    expect(names(memes.filteredFiles)).toEqual(['c_taged_收藏.png', 'd.gif'])
    sortOrder.setFavouritesOnly(false)
    expect(memes.filteredFiles).toHaveLength(4)
  })
})
