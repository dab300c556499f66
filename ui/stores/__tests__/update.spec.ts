import { flushPromises } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, test, vi } from 'vitest'
import { invokeCommand } from '@/bridge/client'
import type { UpdateInfo } from '@/domain/records'
import { DOWNLOAD_PROGRESS_EVENT, isNewerVersion, useUpdateStore } from '@/stores/update'
import { deferred, fakeBackend, namesOf, type CommandHandler } from '@/test/commands'

vi.mock('@/bridge/client', async (original) => ({
  ...(await original<typeof import('@/bridge/client')>()),
  invokeCommand: vi.fn(),
}))

const release: UpdateInfo = {
  version: '0.1.0',
  download_url: 'https://updates.example/software/nuonuo/setup.exe',
  changelog: '',
  size: 1000,
}

function fail(text: string): CommandHandler {
  return () => {
    throw text
  }
}

function progress(received: number, total: number | null) {
  window.dispatchEvent(new CustomEvent(DOWNLOAD_PROGRESS_EVENT, { detail: { received, total } }))
}

let errors: ReturnType<typeof vi.spyOn>
beforeEach(() => {
  setActivePinia(createPinia())
  vi.mocked(invokeCommand).mockReset()
  errors = vi.spyOn(console, 'error').mockImplementation(() => {})
})

describe('isNewerVersion', () => {
  test.each([
    ['0.0.10', '0.0.9', true],
    ['1.0', '1.0.0', false],
    ['1.0.0', '1.0', false],
    ['1.2.3-beta', '1.2.1', false],
    ['1.2.3', '1.2.3', false],
    ['0.0.9', '0.0.10', false],
    ['2', '1.9.9', true],
    [' 1 . 2 ', '1.1', true],
    ['1..1', '1.0.0', true],
    ['abc', '0.0.0', false],
    ['0.0.1', '0.0.0', true],
  ])('%j over %j: %s', (candidate, current, newer) => {
    expect(isNewerVersion(candidate, current)).toBe(newer)
  })
})

describe('checkForUpdates', () => {
  test.each([
    ['a newer release', () => release, true],
    ['the running release', () => ({ ...release, version: '0.0.9' }), false],
    ['an older release', () => ({ ...release, version: '0.0.8' }), false],
    ['no update information', () => null, false],
  ])('%s', async (_, answer, newer) => {
    fakeBackend({ get_app_version: () => '0.0.9', check_for_updates: answer })
    const update = useUpdateStore()
    expect(await update.checkForUpdates()).toBe(newer)
    expect(update.isUpdateAvailable).toBe(newer)
    expect(update.updateInfo).toEqual(newer ? release : null)
    expect(errors).not.toHaveBeenCalled()
  })

  test('a failing check answers false and logs it', async () => {
    fakeBackend({ get_app_version: () => '0.0.9', check_for_updates: fail('HTTP error: 404 Not Found') })
    const update = useUpdateStore()
    expect(await update.checkForUpdates()).toBe(false)
    expect(errors).toHaveBeenCalledWith('Failed to check for updates:', 'HTTP error: 404 Not Found')
  })

  test('without the running version every published version counts as newer', async () => {
    fakeBackend({ get_app_version: fail('no'), check_for_updates: () => ({ ...release, version: '0.0.1' }) })
    const update = useUpdateStore()
    expect(await update.checkForUpdates()).toBe(true)
    expect(errors).toHaveBeenCalledWith('Failed to get current version:', 'no')
  })

  test('a later check that finds nothing keeps the update found before', async () => {
    const update = useUpdateStore()
    fakeBackend({ get_app_version: () => '0.0.9', check_for_updates: () => release })
    await update.checkForUpdates()
    fakeBackend({ get_app_version: () => '0.0.9', check_for_updates: () => null })
    expect(await update.checkForUpdates()).toBe(false)
    expect(update.updateInfo).toEqual(release)
    expect(update.isUpdateAvailable).toBe(true)
  })
})

describe('downloadUpdate', () => {
  async function storeWithRelease(handlers: Record<string, CommandHandler>) {
    const sent = fakeBackend({ get_app_version: () => '0.0.9', check_for_updates: () => release, ...handlers })
    const update = useUpdateStore()
    await update.checkForUpdates()
    return { update, sent }
  }

  test('does nothing without an update', async () => {
    const sent = fakeBackend({})
    await useUpdateStore().downloadUpdate()
    expect(sent).toEqual([])
  })

  test('sends the address, guards against a second download, and reports progress in percent', async () => {
    const finished = deferred<null>()
    const { update, sent } = await storeWithRelease({ download_update: () => finished.promise })
    const running = update.downloadUpdate()
    await flushPromises()
    expect(update.isDownloading).toBe(true)
    await update.downloadUpdate() // a second call while the first runs
    expect(sent.filter((c) => c.name === 'download_update')).toEqual([
      { name: 'download_update', args: { downloadUrl: release.download_url } },
    ])

    const percents: number[] = []
    // [500, null]: no length from the server, the published size stands in
    for (const [received, total] of [
      [0, 4000],
      [1000, 4000],
      [500, null],
      [4000, 4000],
    ] as const) {
      progress(received, total)
      percents.push(update.downloadProgress)
    }
    expect(percents).toEqual([0, 25, 50, 100])

    finished.resolve(null)
    await running
    expect(update.isDownloading).toBe(false)
    progress(1, 4000) // events after the end change nothing
    expect(update.downloadProgress).toBe(100)
  })

  test('a failure is logged, passed on, and allows another try', async () => {
    const { update, sent } = await storeWithRelease({ download_update: fail('Failed to read chunk: x') })
    await expect(update.downloadUpdate()).rejects.toBe('Failed to read chunk: x')
    expect(errors).toHaveBeenCalledWith('Failed to download update:', 'Failed to read chunk: x')
    expect(update.isDownloading).toBe(false)
    expect(update.isUpdateAvailable).toBe(true)
    await expect(update.downloadUpdate()).rejects.toBe('Failed to read chunk: x')
    expect(namesOf(sent).filter((name) => name === 'download_update')).toHaveLength(2)
  })
})

describe('applyUpdate', () => {
  test('does nothing until an update is known', async () => {
    const sent = fakeBackend({})
    await useUpdateStore().applyUpdate()
    expect(sent).toEqual([])
  })

  test('a failure is logged and passed on', async () => {
    const sent = fakeBackend({
      get_app_version: () => '0.0.9',
      check_for_updates: () => release,
      apply_update: fail('Update file not found'),
    })
    const update = useUpdateStore()
    await update.checkForUpdates()
    await expect(update.applyUpdate()).rejects.toBe('Update file not found')
    expect(errors).toHaveBeenCalledWith('Failed to apply update:', 'Update file not found')
    expect(namesOf(sent)).toContain('apply_update')
  })
})
