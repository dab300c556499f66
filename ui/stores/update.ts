import { defineStore } from 'pinia'
import { ref } from 'vue'
import { invokeCommand, onBackendEvent } from '../bridge/client'
import type { DownloadProgress, UpdateInfo } from '../domain/records'

export const DOWNLOAD_PROGRESS_EVENT = 'download_progress'

/** Compares dotted versions piece by piece as numbers; a piece that is not a number counts as 0. */
export function isNewerVersion(candidate: string, current: string): boolean {
  const pieces = (version: string) =>
    version.split('.').map((piece) => {
      const text = piece.trim()
      return /^\d+$/.test(text) ? Number(text) : 0
    })
  const a = pieces(candidate)
  const b = pieces(current)
  for (let i = 0; i < Math.max(a.length, b.length); i++) {
    const x = a[i] ?? 0
    const y = b[i] ?? 0
    if (x !== y) return x > y
  }
  return false
}

// The update cycle for the whole page: finds a newer release, downloads it, starts it.
export const useUpdateStore = defineStore('update', () => {
  const updateInfo = ref<UpdateInfo | null>(null)
  const isUpdateAvailable = ref(false)
  const isDownloading = ref(false)
  /** Percent of the download received, 0 to 100. */
  const downloadProgress = ref(0)

  async function getCurrentVersion(): Promise<string> {
    try {
      return await invokeCommand('get_app_version')
    } catch (error) {
      console.error('Failed to get current version:', error)
      return '0.0.0'
    }
  }

  async function checkForUpdates(): Promise<boolean> {
    try {
      const current = await getCurrentVersion()
      const info = await invokeCommand('check_for_updates')
      if (info && isNewerVersion(info.version, current)) {
        updateInfo.value = info
        isUpdateAvailable.value = true
        return true
      }
      return false
    } catch (error) {
      console.error('Failed to check for updates:', error)
      return false
    }
  }

  // The published size stands in when the server does not send the length.
  function reportProgress({ received, total }: DownloadProgress, publishedSize: number) {
    const whole = total ?? (publishedSize > 0 ? publishedSize : null)
    if (!whole) return
    downloadProgress.value = Math.min(100, (received / whole) * 100)
  }

  async function downloadUpdate(): Promise<void> {
    const info = updateInfo.value
    if (!info || isDownloading.value) return
    isDownloading.value = true
    downloadProgress.value = 0
    const stopListening = onBackendEvent<DownloadProgress>(DOWNLOAD_PROGRESS_EVENT, (progress) =>
      reportProgress(progress, info.size),
    )
    try {
      await invokeCommand('download_update', { downloadUrl: info.download_url })
      isDownloading.value = false
      isUpdateAvailable.value = true
    } catch (error) {
      console.error('Failed to download update:', error)
      isDownloading.value = false
      throw error
    } finally {
      stopListening()
    }
  }

  async function applyUpdate(): Promise<void> {
    if (!isUpdateAvailable.value) return
    try {
      await invokeCommand('apply_update')
    } catch (error) {
      console.error('Failed to apply update:', error)
      throw error
    }
  }

  return {
    updateInfo,
    isUpdateAvailable,
    isDownloading,
    downloadProgress,
    getCurrentVersion,
    checkForUpdates,
    downloadUpdate,
    applyUpdate,
  }
})
