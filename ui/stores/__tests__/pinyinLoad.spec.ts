import { createPinia, setActivePinia } from 'pinia'
import { afterEach, expect, test, vi } from 'vitest'
import { useMemeStore } from '@/stores/memes'
import { fakeBackend } from '@/test/commands'

vi.mock('@/bridge/client', () => ({ invokeCommand: vi.fn(), localFileUrl: vi.fn() }))
// the dictionary's chunk cannot be fetched
vi.mock('pinyin-pro', () => {
  throw new Error('Failed to fetch dynamically imported module')
})

const unhandled: unknown[] = []
const onUnhandled = (reason: unknown) => unhandled.push(reason)
process.on('unhandledRejection', onUnhandled)
afterEach(() => {
  process.off('unhandledRejection', onUnhandled)
})

test('a pinyin dictionary that fails to load is logged, not left unhandled; the plain search works', async () => {
  setActivePinia(createPinia())
  const errorSpy = vi.spyOn(console, 'error').mockImplementation(() => {})
  fakeBackend({
    scan_folder: () => [{ name: '开心.png', path: '/m/开心.png', is_tagged: false, tags: [] }],
    save_tags: () => null,
  })
  const store = useMemeStore()
  await store.scanFolder('/m')
  await store.pinyinKeysReady()
  await new Promise((settle) => setTimeout(settle, 10))
  expect(unhandled).toEqual([])
  expect(errorSpy).toHaveBeenCalledWith('Failed to load pinyin data:', expect.anything())
  store.setSearchQuery('kaixin')
  expect(store.filteredFiles).toEqual([])
  store.setSearchQuery('开心')
  expect(store.filteredFiles.map((file) => file.name)).toEqual(['开心.png'])
})
