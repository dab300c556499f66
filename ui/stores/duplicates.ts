import { defineStore } from 'pinia'
import { ref, shallowRef } from 'vue'
import { invokeCommand, onBackendEvent } from '../bridge/client'
import { fileNameOf } from '../domain/paths'
import { useMemeStore } from './memes'
import { hostPlatform } from '../bridge/platform'
import type { DuplicateGroup, DuplicatePicture, DuplicatesProgress } from '../domain/records'
import { buildTaggedName, renameFailureText, tagListError } from '../domain/tagNames'
import { errorText } from '../domain/errorText'
import { useUndoStore, type TrashedPicture } from './undo'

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
      /** the tags the kept picture took from the others; none when it had them all */
      addedTags: string[]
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
  const undo = useUndoStore()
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
      const found = await invokeCommand('find_duplicates', { folderPath })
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
    invokeCommand('cancel_duplicates').catch((failure) => console.error('Failed to stop the search:', failure))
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
   * Keeps one picture of a group: first it takes the tags of the others (its own first) through
   * a rename the recently sent row follows, then the others go to the system's trash; one step
   * of the undo journal. Where the kept picture cannot have its new name (too long, taken),
   * nothing moves and the refusal says why. A picture that could not go stays in the group, its
   * tags still its own too.
   */
  async function keep(group: DuplicateGroup, picture: DuplicatePicture): Promise<KeepOutcome> {
    if (isKeeping.value) return { refused: '正在处理上一组，请稍候' }
    if (memes.undoing) return { refused: '正在撤销，请稍候' }
    // another name of the kept file is no copy of it: trashing it would take the kept picture along
    const sameFile = (other: DuplicatePicture) => picture.identity !== '' && other.identity === picture.identity
    const others = group.pictures.filter((other) => other.path !== picture.path && !sameFile(other))
    const tags = unionOfTags(picture.tags, others)
    const nameError = tagListError(picture.name, tags, hostPlatform())
    if (nameError) return { refused: `${picture.name}：${nameError}` }
    isKeeping.value = true
    try {
      const addedTags = tags.slice(picture.tags.length)
      let kept = picture
      let renamed: Awaited<ReturnType<typeof memes.renamePicture>> | null = null
      if (addedTags.length > 0) {
        try {
          renamed = await memes.renamePicture(picture.path, tags)
        } catch (failure) {
          const why = renameFailureText(errorText(failure), buildTaggedName(picture.name, tags))
          return { refused: `「${picture.name}」${why}，没有移走任何图片` }
        }
        kept = { ...picture, path: renamed.path, name: fileNameOf(renamed.path, picture.name), tags }
      }
      const trashed: DuplicatePicture[] = []
      const went: TrashedPicture[] = []
      const failed: KeepFailure[] = []
      for (const other of others) {
        try {
          went.push(await memes.moveToTrash(other.path, picture.identity || undefined))
          trashed.push(other)
        } catch (failure) {
          console.error('Failed to move the picture to the trash:', failure)
          failed.push({ picture: other, error: errorText(failure) })
        }
      }
      const before = groups.value
      // the kept file's other names leave the groups with those that went
      const otherNames = group.pictures.filter((other) => other.path !== picture.path && sameFile(other))
      follow(new Set([...trashed, ...otherNames].map((other) => other.path)), picture.path, kept)
      const after = groups.value
      undo.record({
        label: `保留「${picture.name}」`,
        changes: renamed?.change ? [renamed.change] : [],
        trashed: went,
        addedTags: renamed?.addedTags ?? [],
        removedTags: [],
        // Taken back whole, and nothing kept since: the groups are as they were before. Otherwise
        // they no longer tell the folder as it is, and a new search does.
        undone: (complete) => {
          if (complete && groups.value === after) groups.value = before
          else folder.value = null
        },
      })
      return { kept, trashed, failed, addedTags }
    } finally {
      isKeeping.value = false
    }
  }

  return { groups, folder, searched, skipped, isSearching, progress, error, isKeeping, search, cancel, keep }
})
