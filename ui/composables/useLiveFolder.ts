import { onBeforeUnmount, onMounted } from 'vue'
import { onBackendEvent } from '@/bridge/client'
import { useMemeStore } from '@/stores/memes'
import type { FolderChange } from '@/domain/records'

/** What the host sends when other programs changed the watched folder. */
export const FOLDER_CHANGED_EVENT = 'folder_changed'

/**
 * For the root component: the listing follows what other programs add, remove and rename in the
 * folder, in whichever view is open.
 */
export function useLiveFolder() {
  const memes = useMemeStore()
  let stop: (() => void) | undefined
  onMounted(() => {
    stop = onBackendEvent<FolderChange>(FOLDER_CHANGED_EVENT, (change) => memes.applyFolderChange(change))
  })
  onBeforeUnmount(() => stop?.())
}
