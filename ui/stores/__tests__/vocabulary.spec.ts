import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, test, vi } from 'vitest'
import { invokeCommand } from '@/bridge/client'
import { DEFAULT_TAGS, useMemeStore } from '@/stores/memes'
import { fakeBackend, namesOf } from '@/test/commands'

vi.mock('@/bridge/client', () => ({ invokeCommand: vi.fn(), localFileUrl: vi.fn() }))

let errorSpy: ReturnType<typeof vi.spyOn>

beforeEach(() => {
  setActivePinia(createPinia())
  vi.mocked(invokeCommand).mockReset()
  errorSpy = vi.spyOn(console, 'error').mockImplementation(() => {})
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
