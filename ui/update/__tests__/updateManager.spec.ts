import { flushPromises } from '@vue/test-utils'
import { beforeEach, describe, expect, test, vi } from 'vitest'
import { invokeCommand } from '@/stores/client'
import { deferred, fakeBackend, namesOf, type CommandHandler } from '@/test/commands'
import { DOWNLOAD_PROGRESS_EVENT, isNewerVersion, UpdateManager, type UpdateInfo } from '@/update/updateManager'

vi.mock('@/stores/client', async (original) => ({
  ...(await original<typeof import('@/stores/client')>()),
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
    const manager = new UpdateManager()
    expect(await manager.checkForUpdates()).toBe(newer)
    expect(manager.getIsUpdateAvailable()).toBe(newer)
    expect(manager.getUpdateInfo()).toEqual(newer ? release : null)
    expect(errors).not.toHaveBeenCalled()
  })

  test('a failing check answers false and logs it', async () => {
    fakeBackend({ get_app_version: () => '0.0.9', check_for_updates: fail('HTTP error: 404 Not Found') })
    const manager = new UpdateManager()
    expect(await manager.checkForUpdates()).toBe(false)
    expect(errors).toHaveBeenCalledWith('Failed to check for updates:', 'HTTP error: 404 Not Found')
  })

  test('without the running version every published version counts as newer', async () => {
    fakeBackend({ get_app_version: fail('no'), check_for_updates: () => ({ ...release, version: '0.0.1' }) })
    const manager = new UpdateManager()
    expect(await manager.checkForUpdates()).toBe(true)
    expect(errors).toHaveBeenCalledWith('Failed to get current version:', 'no')
  })

  test('a later check that finds nothing keeps the update found before', async () => {
    const manager = new UpdateManager()
    fakeBackend({ get_app_version: () => '0.0.9', check_for_updates: () => release })
    await manager.checkForUpdates()
    fakeBackend({ get_app_version: () => '0.0.9', check_for_updates: () => null })
    expect(await manager.checkForUpdates()).toBe(false)
    expect(manager.getUpdateInfo()).toEqual(release)
    expect(manager.getIsUpdateAvailable()).toBe(true)
  })
})

describe('downloadUpdate', () => {
  async function managerWithRelease(handlers: Record<string, CommandHandler>) {
    const sent = fakeBackend({ get_app_version: () => '0.0.9', check_for_updates: () => release, ...handlers })
    const manager = new UpdateManager()
    await manager.checkForUpdates()
    return { manager, sent }
  }

  test('does nothing without an update', async () => {
    const sent = fakeBackend({})
    await new UpdateManager().downloadUpdate()
    expect(sent).toEqual([])
  })

  test('sends the address, guards against a second download, and reports progress in percent', async () => {
    const finished = deferred<null>()
    const { manager, sent } = await managerWithRelease({ download_update: () => finished.promise })
    const percents: number[] = []
    manager.setProgressCallback((percent) => percents.push(percent))

    const running = manager.downloadUpdate()
    await flushPromises()
    expect(manager.getIsDownloading()).toBe(true)
    await manager.downloadUpdate() // a second call while the first runs
    expect(sent.filter((c) => c.name === 'download_update')).toEqual([
      { name: 'download_update', args: { downloadUrl: release.download_url } },
    ])

    progress(0, 4000)
    progress(1000, 4000)
    progress(500, null) // no length from the server: the published size stands in
    progress(4000, 4000)
    expect(percents).toEqual([0, 25, 50, 100])
    expect(manager.getDownloadProgress()).toBe(100)

    finished.resolve(null)
    await running
    expect(manager.getIsDownloading()).toBe(false)
    progress(1, 4000) // events after the end change nothing
    expect(percents).toHaveLength(4)
  })

  test('a failure is logged, passed on, and allows another try', async () => {
    const { manager, sent } = await managerWithRelease({ download_update: fail('Failed to read chunk: x') })
    await expect(manager.downloadUpdate()).rejects.toBe('Failed to read chunk: x')
    expect(errors).toHaveBeenCalledWith('Failed to download update:', 'Failed to read chunk: x')
    expect(manager.getIsDownloading()).toBe(false)
    expect(manager.getIsUpdateAvailable()).toBe(true)
    await expect(manager.downloadUpdate()).rejects.toBe('Failed to read chunk: x')
    expect(namesOf(sent).filter((name) => name === 'download_update')).toHaveLength(2)
  })
})

describe('applyUpdate', () => {
  test('does nothing until an update is known', async () => {
    const sent = fakeBackend({})
    await new UpdateManager().applyUpdate()
    expect(sent).toEqual([])
  })

  test('a failure is logged and passed on', async () => {
    const sent = fakeBackend({
      get_app_version: () => '0.0.9',
      check_for_updates: () => release,
      apply_update: fail('Update file not found'),
    })
    const manager = new UpdateManager()
    await manager.checkForUpdates()
    await expect(manager.applyUpdate()).rejects.toBe('Update file not found')
    expect(errors).toHaveBeenCalledWith('Failed to apply update:', 'Update file not found')
    expect(namesOf(sent)).toContain('apply_update')
  })
})
