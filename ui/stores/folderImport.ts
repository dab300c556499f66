import { defineStore } from 'pinia'
import { ref, shallowRef } from 'vue'
import { invokeCommand, onBackendEvent } from '../bridge/client'
import { errorText } from '../domain/errorText'
import { folderImportMessage } from '../domain/folderImport'
import { fileNameOf } from '../domain/paths'
import type { FolderImportProgress, StickerFolder } from '../domain/records'
import { useNoticeStore } from './notice'
import { useSettingsStore } from './settings'
import { useUndoStore } from './undo'

/** The event import_folder sends while it runs. */
export const IMPORT_FOLDER_PROGRESS_EVENT = 'import_folder_progress'

// Another folder's pictures brought into the chosen one: one import at a time, with its progress,
// stoppable; what it added is one step of the undo journal.
export const useFolderImportStore = defineStore('folderImport', () => {
  const settings = useSettingsStore()
  const notice = useNoticeStore()
  const undo = useUndoStore()
  const running = ref(false)
  const progress = shallowRef<FolderImportProgress | null>(null)
  const stopping = ref(false)
  /** where chat programs keep saved stickers on this machine, offered first; null until asked */
  const stickerFolders = shallowRef<StickerFolder[] | null>(null)

  async function findStickerFolders(): Promise<StickerFolder[]> {
    try {
      stickerFolders.value = await invokeCommand('find_sticker_folders')
    } catch (error) {
      console.error('Failed to look for saved stickers:', error)
      stickerFolders.value = []
    }
    return stickerFolders.value
  }

  /**
   * Copies the pictures of `sourcePath` and its subfolders into the chosen folder, then says what
   * came of it; the undo names the step by `name` (the folder's own name unless told).
   */
  async function importFrom(sourcePath: string, name = fileNameOf(sourcePath, sourcePath)): Promise<void> {
    const folderPath = settings.folderPath
    if (!folderPath) {
      notice.show('请先选择表情包文件夹', 'error')
      return
    }
    if (running.value) return
    running.value = true
    stopping.value = false
    progress.value = { phase: 'list', done: 0, total: 0 }
    const stopListening = onBackendEvent<FolderImportProgress>(IMPORT_FOLDER_PROGRESS_EVENT, (told) => {
      progress.value = told
    })
    try {
      const outcome = await invokeCommand('import_folder', { folderPath, sourcePath })
      // a stopped import keeps what it added: that too is taken back in one step
      undo.record({
        label: `导入「${name}」`,
        changes: [],
        trashed: [],
        addedTags: [],
        removedTags: [],
        imported: outcome.added.map((path, i) => ({ path, identity: outcome.identities[i] ?? '' })),
      })
      notice.show(folderImportMessage(outcome))
    } catch (error) {
      console.error('Failed to import the folder:', error)
      notice.show(errorText(error), 'error')
    } finally {
      stopListening()
      running.value = false
      stopping.value = false
      progress.value = null
    }
  }

  /** Opens the folder chooser and imports the folder chosen; nothing when none was. */
  async function chooseAndImport(): Promise<void> {
    if (running.value) return
    let sourcePath: string | null
    try {
      sourcePath = await invokeCommand('pick_import_folder')
    } catch (error) {
      notice.show(errorText(error), 'error')
      return
    }
    if (sourcePath !== null) await importFrom(sourcePath)
  }

  /** Stops the import under way after the pictures it is copying; what it added stays. */
  function stop() {
    if (!running.value || stopping.value) return
    stopping.value = true
    invokeCommand('cancel_import_folder').catch((error) => console.error('Failed to stop the import:', error))
  }

  return { running, progress, stopping, stickerFolders, findStickerFolders, importFrom, chooseAndImport, stop }
})
