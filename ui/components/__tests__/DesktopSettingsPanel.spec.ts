import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, expect, test, vi } from 'vitest'
import { invokeCommand } from '@/bridge/client'
import type { DesktopSettings } from '@/bridge/commands'
import DesktopSettingsPanel from '@/components/DesktopSettingsPanel.vue'
import { useDesktopSettingsStore } from '@/stores/desktopSettings'
import { fakeBackend, type CommandArgs } from '@/test/commands'

vi.mock('@/bridge/client', () => ({ invokeCommand: vi.fn(), localFileUrl: vi.fn() }))

const off: DesktopSettings = { closeToTray: false, startAtLogin: false, trayAvailable: true }

beforeEach(() => {
  setActivePinia(createPinia())
  vi.mocked(invokeCommand).mockReset()
  vi.spyOn(console, 'error').mockImplementation(() => {})
})

async function mountWith(saved: DesktopSettings, save?: (args: CommandArgs) => unknown) {
  const sent = fakeBackend({
    load_desktop_settings: () => saved,
    save_desktop_settings: save ?? ((args) => ({ ...saved, ...args })),
  })
  const wrapper = mount(DesktopSettingsPanel)
  await flushPromises()
  const box = (name: string) => wrapper.find<HTMLInputElement>(`[data-setting="${name}"]`)
  return { wrapper, sent, box }
}

test.each([
  [{ ...off }, [false, false]],
  [{ closeToTray: true, startAtLogin: true, trayAvailable: true }, [true, true]],
  // without a tray the window cannot hide: the box shows off whatever was saved
  [{ closeToTray: true, startAtLogin: false, trayAvailable: false }, [false, false]],
])('shows the saved settings %j', async (saved, checked) => {
  const { box } = await mountWith(saved)
  expect([box('closeToTray').element.checked, box('startAtLogin').element.checked]).toEqual(checked)
  expect(box('closeToTray').element.disabled).toBe(!saved.trayAvailable)
})

test('without a tray the panel says so and the tray setting stays off', async () => {
  const { wrapper, box } = await mountWith({ ...off, trayAvailable: false })
  expect(wrapper.text()).toContain('当前桌面没有托盘，关闭窗口会退出程序')
  expect(wrapper.text()).toContain('登录后最小化启动')
  expect(box('closeToTray').attributes('disabled')).toBeDefined()
})

test('each change is saved with the other setting as it stands', async () => {
  const { sent, box, wrapper } = await mountWith({ ...off, startAtLogin: true })
  await box('closeToTray').setValue(true)
  await flushPromises()
  expect(sent.at(-1)).toEqual({ name: 'save_desktop_settings', args: { closeToTray: true, startAtLogin: true } })
  await box('startAtLogin').setValue(false)
  await flushPromises()
  expect(sent.at(-1)).toEqual({ name: 'save_desktop_settings', args: { closeToTray: true, startAtLogin: false } })
  expect(wrapper.text()).toContain('关闭窗口后程序留在托盘，Ctrl+Alt+M 随时唤出')
})

test('a failed save keeps what was saved and says why', async () => {
  const denied = 'Failed to add the autostart entry: Permission denied (os error 13)'
  const { wrapper, box } = await mountWith(off, () => {
    throw denied
  })
  await box('startAtLogin').setValue(true)
  await flushPromises()
  expect(useDesktopSettingsStore().startAtLogin).toBe(false)
  expect(box('startAtLogin').element.checked).toBe(false)
  expect(wrapper.find('[role="alert"]').text()).toBe(`保存失败：${denied}`)
})
