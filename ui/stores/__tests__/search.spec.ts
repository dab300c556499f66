import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, test, vi } from 'vitest'
import { invokeCommand } from '@/bridge/client'
import { useMemeStore } from '@/stores/memes'
import type { MemeFile } from '@/domain/records'
import { fakeBackend } from '@/test/commands'

vi.mock('@/bridge/client', () => ({ invokeCommand: vi.fn(), localFileUrl: vi.fn() }))

function meme(name: string, tags: string[] = []): MemeFile {
  return { name, path: `/memes/${name}`, is_tagged: tags.length > 0, tags }
}

beforeEach(() => {
  setActivePinia(createPinia())
  vi.mocked(invokeCommand).mockReset()
  vi.spyOn(console, 'error').mockImplementation(() => {})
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
    expect(store.paginatedFiles.map((file) => file.name)).toEqual(matching.slice(0, 20).map((file) => file.name))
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

describe("the records' search keys", () => {
  test('go with each record, which still reads, copies and compares as the plain record', async () => {
    const store = await storeWith([meme('Cat.png', ['开心']), meme('dog.png')])
    store.setSearchQuery('cat')
    const [found] = store.filteredFiles
    expect(found).toStrictEqual(meme('Cat.png', ['开心']))
    expect(JSON.parse(JSON.stringify(found))).toStrictEqual(meme('Cat.png', ['开心']))
    expect(Object.keys({ ...found })).toEqual(['name', 'path', 'is_tagged', 'tags'])
  })

  test('a record changed in place is found by its new name and tags, no longer by the old', async () => {
    const store = await storeWith([meme('cat.png'), meme('dog.png')])
    store.setSearchQuery('cat')
    expect(store.filteredFiles.map((file) => file.name)).toEqual(['cat.png'])
    const dog = store.allFiles[1] as MemeFile
    const cat = store.allFiles[0] as MemeFile
    cat.name = 'bird.png'
    dog.tags = ['cat']
    store.setSearchQuery('')
    store.setSearchQuery('cat')
    expect(store.filteredFiles.map((file) => file.name)).toEqual(['dog.png'])
  })
})
