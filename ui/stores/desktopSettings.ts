import { defineStore } from 'pinia'
import { computed, ref } from 'vue'
import { invokeCommand } from '../bridge/client'
import type { DesktopSettings } from '../bridge/commands'
import { errorText } from '../domain/errorText'

// Closing to the tray and the start at login (desktop_settings.json, beside the settings).
export const useDesktopSettingsStore = defineStore('desktopSettings', () => {
  const closeToTray = ref(false)
  const startAtLogin = ref(false)
  const trayAvailable = ref(false)
  const isSaving = ref(false)
  const lastError = ref<string | null>(null)

  /** What the window does on close: without a tray it ends the program, whatever was chosen. */
  const closesToTray = computed(() => closeToTray.value && trayAvailable.value)

  function take(state: DesktopSettings) {
    closeToTray.value = state.closeToTray
    startAtLogin.value = state.startAtLogin
    trayAvailable.value = state.trayAvailable
  }

  async function load(): Promise<void> {
    try {
      take(await invokeCommand('load_desktop_settings'))
      lastError.value = null
    } catch (error) {
      lastError.value = errorText(error)
      console.error('Failed to load desktop settings:', error)
    }
  }

  /** Saves one change; on failure the panel keeps what was saved before and says why. */
  async function save(change: Partial<Pick<DesktopSettings, 'closeToTray' | 'startAtLogin'>>): Promise<boolean> {
    isSaving.value = true
    try {
      take(
        await invokeCommand('save_desktop_settings', {
          closeToTray: change.closeToTray ?? closeToTray.value,
          startAtLogin: change.startAtLogin ?? startAtLogin.value,
        }),
      )
      lastError.value = null
      return true
    } catch (error) {
      lastError.value = errorText(error)
      console.error('Failed to save desktop settings:', error)
      return false
    } finally {
      isSaving.value = false
    }
  }

  return { closeToTray, startAtLogin, trayAvailable, isSaving, lastError, closesToTray, load, save }
})
