// Placeholder until the updater lands: it never reports an update, so the footer shows the version only.

export type ProgressCallback = (percent: number) => void

export const updateManager = {
  progressCallback: null as ProgressCallback | null,

  setProgressCallback(callback: ProgressCallback) {
    this.progressCallback = callback
  },

  async checkForUpdates(): Promise<boolean> {
    return false
  },
}
