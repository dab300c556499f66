import { defineStore } from 'pinia'
import { ref } from 'vue'
import { invokeCommand } from '../bridge/client'

export const useSettingsStore = defineStore('settings', () => {
  const folderPath = ref<string | null>(null)

  async function loadSettings(): Promise<string | null> {
    try {
      const saved = await invokeCommand('load_settings')
      folderPath.value = saved
      return saved
    } catch (error) {
      console.error('Failed to load settings:', error)
      return null
    }
  }

  async function saveSettings(path: string): Promise<void> {
    try {
      await invokeCommand('save_settings', { folderPath: path })
      folderPath.value = path
    } catch (error) {
      console.error('Failed to save settings:', error)
      throw error
    }
  }

  // one chooser at a time: a second click while it is open must not open another
  let isSelecting = false

  async function selectFolder(): Promise<string | null> {
    if (isSelecting) return null
    isSelecting = true
    try {
      const chosen = await invokeCommand('select_folder')
      if (!chosen) return null
      await saveSettings(chosen)
      return chosen
    } catch (error) {
      console.error('Failed to select folder:', error)
      throw error
    } finally {
      isSelecting = false
    }
  }

  return { folderPath, loadSettings, saveSettings, selectFolder }
})
