import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, test, vi } from 'vitest'
import { invokeCommand } from '@/bridge/client'
import { useMemeStore } from '@/stores/memes'
import type { MemeFile } from '@/domain/records'
import { loadPinyin, matchesPinyin, pinyinKeyOf } from '@/domain/pinyin'
import { fakeBackend } from '@/test/commands'

vi.mock('@/bridge/client', () => ({ invokeCommand: vi.fn(), localFileUrl: vi.fn() }))

function meme(name: string, tags: string[] = []): MemeFile {
  return { name, path: `/memes/${name}`, is_tagged: tags.length > 0, tags }
}

beforeEach(() => {
  setActivePinia(createPinia())
  vi.mocked(invokeCommand).mockReset()
})

async function storeWith(files: MemeFile[]) {
  fakeBackend({ scan_folder: () => files, save_tags: () => null })
  const store = useMemeStore()
  store.allTags = ['x']
  await store.scanFolder('/memes')
  return store
}

// the table's searches run once the dictionary and the keys are there
async function keyedStoreWith(files: MemeFile[]) {
  const store = await storeWith(files)
  await store.pinyinKeysReady()
  return store
}

const files = [
  meme('开心.png'),
  meme('熊猫头.gif'),
  meme('cat.png'),
  meme('dog.jpg', ['可爱']),
  meme('看戏.webp'),
  meme('绿帽.png'),
  meme('长颈鹿.jpg'),
]

describe('pinyin search', () => {
  test.each([
    ['kaixin', ['开心.png']], // full spellings
    ['kx', ['开心.png', '看戏.webp']], // initials
    ['kaix', ['开心.png']], // full, then initial
    ['kxin', ['开心.png']], // initial, then full
    ['KaiXin', ['开心.png']], // any case
    ['k', ['开心.png', 'dog.jpg', '看戏.webp']], // one letter: characters starting with it
    ['x', ['开心.png', '熊猫头.gif', '看戏.webp']],
    ['xmt', ['熊猫头.gif']],
    ['maotou', ['熊猫头.gif']],
    ['xt', []], // not consecutive: 熊 and 头 have 猫 between them
    ['xinkai', []], // order matters
    ['ka', ['开心.png', 'dog.jpg', '看戏.webp']], // kai, kan, and k(e) a(i) of the tag 可爱
    ['keai', ['dog.jpg']], // a tag, by pinyin
    ['lv', ['绿帽.png']], // ü typed as v
    ['zhangjl', ['长颈鹿.jpg']], // either reading of a character with two
    ['changjl', ['长颈鹿.jpg']],
    ['cat', ['cat.png']], // a Latin name gains nothing, and keeps its own match
    ['catx', []],
    ['png', ['开心.png', 'cat.png', '绿帽.png']],
  ])('%j finds %j', async (query, expected) => {
    const store = await keyedStoreWith(files)
    store.setSearchQuery(query)
    expect(store.filteredFiles.map((file) => file.name)).toEqual(expected)
  })

  test('texts other than Latin letters search as before, without pinyin', async () => {
    const store = await keyedStoreWith([meme('kai 开.png'), meme('开 心.png')])
    for (const query of ['kai ', 'k x', '开心', 'kx1']) {
      store.setSearchQuery(query)
      const byName = store.allFiles.filter((file) => file.name.toLowerCase().includes(query.toLowerCase()))
      expect(store.filteredFiles).toEqual(byName)
    }
    store.setSearchQuery('kx') // a blank breaks the run
    expect(store.filteredFiles.map((file) => file.name)).toEqual([])
  })

  test('the first page does not wait for the keys, and a search before them finds all', async () => {
    const many = Array.from({ length: 5000 }, (_, i) => meme(`图${i}.png`)).concat([meme('开心.png')])
    const store = await storeWith(many)
    expect(store.paginatedFiles).toHaveLength(20)
    await loadPinyin()
    await Promise.resolve() // the store sees the dictionary; no key slice has run yet
    store.setSearchQuery('kaix') // before the background build got to the last record
    expect(store.filteredFiles.map((file) => file.name)).toEqual(['开心.png'])
    await store.pinyinKeysReady()
    store.setSearchQuery('tu')
    expect(store.filteredFiles).toHaveLength(5000)
  })

  test('a pinyin search typed before the dictionary has loaded is answered when it arrives', async () => {
    const store = await storeWith([meme('开心.png'), meme('kx.png')])
    store.setSearchQuery('kx')
    const before = store.filteredFiles.map((file) => file.name)
    await store.pinyinKeysReady()
    expect(before).toContain('kx.png') // the search by name never waits
    expect(store.filteredFiles.map((file) => file.name)).toEqual(['开心.png', 'kx.png'])
  })

  test('a renamed record is found by its new pinyin', async () => {
    fakeBackend({
      scan_folder: () => [meme('a.png')],
      save_tags: () => null,
      rename_with_tags: () => '/memes/a_taged_搞笑.png',
    })
    const store = useMemeStore()
    store.allTags = ['x']
    await store.scanFolder('/memes')
    await store.pinyinKeysReady()
    store.setSearchQuery('gx')
    expect(store.filteredFiles).toEqual([])
    await store.tagFile('/memes/a.png', ['搞笑'])
    store.setSearchQuery('gaox')
    expect(store.filteredFiles.map((file) => file.name)).toEqual(['a_taged_搞笑.png'])
  })

  test('keys hold no pinyin for Latin-only texts', async () => {
    await loadPinyin()
    expect(pinyinKeyOf(['cat.png', 'funny'])).toBeNull()
    const key = pinyinKeyOf(['gif动图'])
    expect(key).not.toBeNull()
    expect(matchesPinyin(key!, 'gifdt')).toBe(true)
  })
})
