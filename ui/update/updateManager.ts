// Drives the update cycle for the whole page: finds a newer release, downloads it, starts it.
import { invokeCommand, onBackendEvent } from '@/stores/client'

export interface UpdateInfo {
  version: string
  download_url: string
  changelog: string
  size: number
}

/** What download_update reports while it runs; total is null when the server does not say. */
export interface DownloadProgress {
  received: number
  total: number | null
}

export type ProgressCallback = (percent: number) => void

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

export class UpdateManager {
  updateInfo: UpdateInfo | null = null
  isDownloading = false
  isUpdateAvailable = false
  downloadProgress = 0
  progressCallback: ProgressCallback | null = null

  setProgressCallback(callback: ProgressCallback) {
    this.progressCallback = callback
  }

  async checkForUpdates(): Promise<boolean> {
    try {
      const current = await this.getCurrentVersion()
      const info = await invokeCommand<UpdateInfo | null>('check_for_updates')
      if (info && isNewerVersion(info.version, current)) {
        this.updateInfo = info
        this.isUpdateAvailable = true
        return true
      }
      return false
    } catch (error) {
      console.error('Failed to check for updates:', error)
      return false
    }
  }

  async downloadUpdate(): Promise<void> {
    if (!this.updateInfo || this.isDownloading) return
    this.isDownloading = true
    this.downloadProgress = 0
    const info = this.updateInfo
    const stopListening = onBackendEvent<DownloadProgress>(DOWNLOAD_PROGRESS_EVENT, (progress) =>
      this.reportProgress(progress, info.size),
    )
    try {
      await invokeCommand<null>('download_update', { downloadUrl: info.download_url })
      this.isDownloading = false
      this.isUpdateAvailable = true
    } catch (error) {
      console.error('Failed to download update:', error)
      this.isDownloading = false
      throw error
    } finally {
      stopListening()
    }
  }

  async applyUpdate(): Promise<void> {
    if (!this.isUpdateAvailable) return
    try {
      await invokeCommand<null>('apply_update')
    } catch (error) {
      console.error('Failed to apply update:', error)
      throw error
    }
  }

  async getCurrentVersion(): Promise<string> {
    try {
      return await invokeCommand<string>('get_app_version')
    } catch (error) {
      console.error('Failed to get current version:', error)
      return '0.0.0'
    }
  }

  getUpdateInfo() {
    return this.updateInfo
  }
  getIsUpdateAvailable() {
    return this.isUpdateAvailable
  }
  getIsDownloading() {
    return this.isDownloading
  }
  getDownloadProgress() {
    return this.downloadProgress
  }

  // The published size stands in when the server does not send the length.
  private reportProgress({ received, total }: DownloadProgress, publishedSize: number) {
    const whole = total ?? (publishedSize > 0 ? publishedSize : null)
    if (!whole) return
    this.downloadProgress = Math.min(100, (received / whole) * 100)
    this.progressCallback?.(this.downloadProgress)
  }
}

export const updateManager = new UpdateManager()
