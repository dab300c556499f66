import { defineStore } from 'pinia'
import { ref, shallowRef } from 'vue'
import { invokeCommand, onBackendEvent } from './client'
import { fileNameOf, useMemeStore } from './memes'
import { hostPlatform } from './platform'
import type { DuplicateGroup, DuplicatePicture, DuplicatesFound, DuplicatesProgress } from './records'
import { tagListError } from './tagNames'

export const DUPLICATES_PROGRESS_EVENT = 'duplicates_progress'
// what find_duplicates answers when a newer search or a cancel stopped it
export const SEARCH_STOPPED = 'The search was stopped'

/** The kept picture's tags first, then each other picture's new ones, in the order they come. */
export function unionOfTags(kept: readonly string[], others: readonly DuplicatePicture[]): string[] {
  const tags = [...kept]
  for (const other of others) for (const tag of other.tags) if (!tags.includes(tag)) tags.push(tag)
  return tags
}

/** A picture that stayed where it was, and why. */
export interface KeepFailure {
  picture: DuplicatePicture
  error: string
}

/** How keeping one picture of a group went. */
export type KeepOutcome =
  | { refused: string }
  | {
      kept: DuplicatePicture
      /** the others that went to the trash */
      trashed: DuplicatePicture[]
      /** the others that stayed, each with its reason */
      failed: KeepFailure[]
      /** the tags the kept picture took from those that went; none when it had them all */
      addedTags: string[]
      /** why the kept picture could not take them, when it could not */
      renameError: string | null
    }

function errorText(error: unknown): string {
  return typeof error === 'string' ? error : error instanceof Error ? error.message : String(error)
}

// The last search of the folder and the groups it found; the groups follow what the user keeps.
export const useDuplicateStore = defineStore('duplicates', () => {
  const groups = shallowRef<DuplicateGroup[]>([])
  const folder = ref<string | null>(null) // whose groups these are; null before any search
  const searched = ref(0)
  const skipped = ref(0)
  const isSearching = ref(false)
  const progress = ref<DuplicatesProgress | null>(null)
  const error = ref<string | null>(null)
  const isKeeping = ref(false)

  const memes = useMemeStore()
  // only the newest search may answer
  let generation = 0

  /** Searches the folder in the background; a search under way is stopped for it. */
  async function search(folderPath: string): Promise<void> {
    const run = ++generation
    const isNewest = () => run === generation
    isSearching.value = true
    error.value = null
    progress.value = { phase: 'list', done: 0, total: 0 }
    const stopListening = onBackendEvent<DuplicatesProgress>(DUPLICATES_PROGRESS_EVENT, (told) => {
      if (isNewest()) progress.value = told
    })
    try {
      const found = await invokeCommand<DuplicatesFound>('find_duplicates', { folderPath })
      if (!isNewest()) return
      groups.value = found.groups
      searched.value = found.pictures
      skipped.value = found.skipped
      folder.value = folderPath
    } catch (failure) {
      if (!isNewest() || failure === SEARCH_STOPPED) return
      console.error('Failed to find duplicates:', failure)
      error.value = errorText(failure)
      groups.value = []
      folder.value = null
    } finally {
      stopListening()
      if (isNewest()) {
        isSearching.value = false
        progress.value = null
      }
    }
  }

  /** Stops the search under way, if there is one; the groups found before stay. */
  function cancel() {
    if (!isSearching.value) return
    generation++
    isSearching.value = false
    progress.value = null
    invokeCommand<null>('cancel_duplicates').catch((failure) => console.error('Failed to stop the search:', failure))
  }

  // The groups as they are once `gone` left the folder and `kept` took its new path and tags.
  function follow(gone: ReadonlySet<string>, keptPath: string, kept: DuplicatePicture) {
    const next: DuplicateGroup[] = []
    for (const group of groups.value) {
      const pictures = group.pictures
        .filter((picture) => !gone.has(picture.path))
        .map((picture) => (picture.path === keptPath ? kept : picture))
      if (pictures.length > 1) next.push({ kind: group.kind, pictures })
    }
    groups.value = next
  }

  /**
   * Keeps one picture of a group: the others go to the system's trash, then the kept one takes
   * the tags of those that went (its own first) through the rename that the undo journal and the
   * recently sent row follow. A picture that could not go stays in the group with its tags kept
   * to itself. Refused before anything moves when the kept picture's name could not hold them all.
   */
  async function keep(group: DuplicateGroup, picture: DuplicatePicture): Promise<KeepOutcome> {
    if (isKeeping.value) return { refused: '正在处理上一组，请稍候' }
    // another name of the kept file is no copy of it: trashing it would take the kept picture along
    const sameFile = (other: DuplicatePicture) => picture.identity !== '' && other.identity === picture.identity
    const others = group.pictures.filter((other) => other.path !== picture.path && !sameFile(other))
    const nameError = tagListError(picture.name, unionOfTags(picture.tags, others), hostPlatform())
    if (nameError) return { refused: `${picture.name}：${nameError}` }
    isKeeping.value = true
    try {
      const trashed: DuplicatePicture[] = []
      const failed: KeepFailure[] = []
      for (const other of others) {
        try {
          await memes.trashPicture(other.path, picture.identity || undefined)
          trashed.push(other)
        } catch (failure) {
          console.error('Failed to move the picture to the trash:', failure)
          failed.push({ picture: other, error: errorText(failure) })
        }
      }
      const tags = unionOfTags(picture.tags, trashed)
      const addedTags = tags.slice(picture.tags.length)
      let kept = picture
      let renameError: string | null = null
      if (addedTags.length > 0) {
        try {
          const path = await memes.tagFile(picture.path, tags, '合并重复图片的标签')
          kept = { ...picture, path, name: fileNameOf(path, picture.name), tags }
        } catch (failure) {
          renameError = errorText(failure)
        }
      }
      // the kept file's other names leave the groups with those that went
      const otherNames = group.pictures.filter((other) => other.path !== picture.path && sameFile(other))
      follow(new Set([...trashed, ...otherNames].map((other) => other.path)), picture.path, kept)
      return { kept, trashed, failed, addedTags: renameError ? [] : addedTags, renameError }
    } finally {
      isKeeping.value = false
    }
  }

  return { groups, folder, searched, skipped, isSearching, progress, error, isKeeping, search, cancel, keep }
})
