import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, test, vi } from 'vitest'
import { invokeCommand } from '@/bridge/client'
import { useSettingsStore } from '@/stores/settings'
import { deferred, fakeBackend, namesOf, type CommandHandler } from '@/test/commands'

vi.mock('@/bridge/client', () => ({ invokeCommand: vi.fn(), localFileUrl: vi.fn() }))

const denied = 'Failed to write settings: Permission denied (os error 13)'
function failWith(text: string): CommandHandler {
  return () => {
    throw text
  }
}

let errorSpy: ReturnType<typeof vi.spyOn>

beforeEach(() => {
  setActivePinia(createPinia())
  vi.mocked(invokeCommand).mockReset()
  errorSpy = vi.spyOn(console, 'error').mockImplementation(() => {})
})

describe('loadSettings', () => {
  test.each([['/home/u/表情'], [null]])('answers and keeps the saved folder %j', async (saved) => {
    fakeBackend({ load_settings: () => saved })
    const settings = useSettingsStore()
    await expect(settings.loadSettings()).resolves.toBe(saved)
    expect(settings.folderPath).toBe(saved)
  })

  test('a failure is logged, answers null and keeps the folder', async () => {
    fakeBackend({
      load_settings: () => {
        throw 'Failed to parse settings: expected value at line 1 column 1'
      },
    })
    const settings = useSettingsStore()
    settings.folderPath = '/before'
    await expect(settings.loadSettings()).resolves.toBeNull()
    expect(settings.folderPath).toBe('/before')
    expect(errorSpy).toHaveBeenCalledWith(
      'Failed to load settings:',
      'Failed to parse settings: expected value at line 1 column 1',
    )
  })
})

describe('saveSettings', () => {
  test('sends the folder and keeps it', async () => {
    const sent = fakeBackend({ save_settings: () => null })
    const settings = useSettingsStore()
    await settings.saveSettings('/new')
    expect(sent).toEqual([{ name: 'save_settings', args: { folderPath: '/new' } }])
    expect(settings.folderPath).toBe('/new')
  })

  test('a failure is logged and passed on; the folder stays', async () => {
    fakeBackend({
      save_settings: () => {
        throw denied
      },
    })
    const settings = useSettingsStore()
    settings.folderPath = '/old'
    await expect(settings.saveSettings('/new')).rejects.toBe(denied)
    expect(settings.folderPath).toBe('/old')
    expect(errorSpy).toHaveBeenCalledWith('Failed to save settings:', denied)
  })
})

describe('selectFolder', () => {
  test.each([[null], ['']])('a cancelled picker (%j) answers null and saves nothing', async (answer) => {
    const sent = fakeBackend({ select_folder: () => answer })
    const settings = useSettingsStore()
    settings.folderPath = '/old'
    await expect(settings.selectFolder()).resolves.toBeNull()
    expect(namesOf(sent)).toEqual(['select_folder'])
    expect(settings.folderPath).toBe('/old')
  })

  test('a chosen folder is saved and answered', async () => {
    const sent = fakeBackend({ select_folder: () => '/chosen', save_settings: () => null })
    const settings = useSettingsStore()
    await expect(settings.selectFolder()).resolves.toBe('/chosen')
    expect(sent).toEqual([
      { name: 'select_folder', args: {} },
      { name: 'save_settings', args: { folderPath: '/chosen' } },
    ])
    expect(settings.folderPath).toBe('/chosen')
  })

  test.each([
    ['the picker', { select_folder: failWith('picker broke') }, 'picker broke'],
    ['the save', { select_folder: () => '/chosen', save_settings: failWith(denied) }, denied],
  ])('a failure of %s is logged and passed on', async (_, handlers, text) => {
    fakeBackend(handlers)
    const settings = useSettingsStore()
    await expect(settings.selectFolder()).rejects.toBe(text)
    expect(errorSpy).toHaveBeenCalledWith('Failed to select folder:', text)
    expect(settings.folderPath).toBeNull()
  })

  test('a second call while the chooser is open is ignored; once it has answered the next opens one', async () => {
    const picker = deferred<string | null>()
    const sent = fakeBackend({ select_folder: () => picker.promise, save_settings: () => null })
    const settings = useSettingsStore()
    const first = settings.selectFolder()
    await expect(settings.selectFolder()).resolves.toBeNull()
    expect(namesOf(sent)).toEqual(['select_folder'])
    picker.resolve('/chosen')
    await expect(first).resolves.toBe('/chosen')
    expect(settings.folderPath).toBe('/chosen')
    const again = fakeBackend({ select_folder: () => null })
    await settings.selectFolder()
    expect(namesOf(again)).toEqual(['select_folder'])
  })
})
