import { defineStore } from 'pinia'
import { computed, markRaw, shallowRef, triggerRef } from 'vue'
import { invokeCommand } from '../bridge/client'
import { bumpPictureRevision } from '../bridge/pictureRevisions'
import { fileNameOf, folderOf } from '../domain/paths'
import type { FolderChange, MemeFile } from '../domain/records'
import { useVocabularyStore } from './vocabulary'

/** Told of what happens to the listing: a new listing, or records that came into it. */
export interface ListingFollower {
  replaced(files: MemeFile[]): void
  changed(arrived: MemeFile[]): void
  /** A picture's record gave way to another record of the same picture, which stays. */
  merged?(gone: MemeFile, kept: MemeFile): void
}

// The pictures of the chosen folder: the scan, the records by path, and what other programs
// change in the folder while it is shown.
export const useListingStore = defineStore('listing', () => {
  // Records stay plain objects: no deep proxies for 100,000 of them; triggerRef after in-place changes.
  const allFiles = shallowRef<MemeFile[]>([])
  const isLoading = shallowRef(false)
  const vocabulary = useVocabularyStore()
  const followers: ListingFollower[] = []

  // the folder of the last applied scan; null before the first one of this run
  let listedFolder: string | null = null
  // only the newest scan may apply its listing and end the loading state
  let scanGeneration = 0
  let runningScan: { path: string; generation: number; done: Promise<boolean> } | null = null

  // The live folder: the folder the host watches, asked for one request at a time so that it
  // ends up watching the folder asked last; and the changes that came while a listing of their
  // folder was being read, applied once it is (applying one twice changes nothing).
  let watchedFolder: string | null = null
  let watchRequests: Promise<void> = Promise.resolve()
  let heldChanges: { folder: string; changes: FolderChange[] } | null = null

  // records by path, built when a pass needs many lookups; kept up to date by applyRename
  let pathIndex = new Map<string, MemeFile>()
  let indexedFiles: MemeFile[] | null = null

  const untaggedFiles = computed(() => allFiles.value.filter((file) => !file.is_tagged))
  const taggedFiles = computed(() => allFiles.value.filter((file) => file.is_tagged))

  function follow(follower: ListingFollower) {
    followers.push(follower)
  }

  function setFiles(files: MemeFile[]) {
    for (const file of files) markRaw(file)
    allFiles.value = markRaw(files)
    for (const follower of followers) follower.replaced(files)
  }

  function indexedPaths(): Map<string, MemeFile> {
    const files = allFiles.value
    if (indexedFiles !== files) {
      pathIndex = new Map()
      for (let i = 0; i < files.length; i++) pathIndex.set((files[i] as MemeFile).path, files[i] as MemeFile)
      indexedFiles = files
    }
    return pathIndex
  }

  function recordAt(path: string): MemeFile | undefined {
    return indexedPaths().get(path)
  }

  // one lookup after a single rename: a linear search unless a pass has built the index
  function findRecord(path: string): MemeFile | undefined {
    if (indexedFiles === allFiles.value) return pathIndex.get(path)
    return allFiles.value.find((candidate) => candidate.path === path)
  }

  function applyRename(file: MemeFile, tags: string[], isTagged: boolean, newPath: string) {
    if (indexedFiles === allFiles.value && pathIndex.get(file.path) === file) {
      pathIndex.delete(file.path)
      pathIndex.set(newPath, file)
    }
    file.tags = tags
    file.is_tagged = isTagged
    file.path = newPath
    file.name = fileNameOf(newPath, file.name)
    triggerRef(allFiles)
  }

  /** The folder whose listing is shown; null before the first scan of this run. */
  function shownFolder(): string | null {
    return listedFolder
  }

  /** The folder a scan is reading now; null when none runs. */
  function scanningFolder(): string | null {
    return runningScan?.path ?? null
  }

  /** Answers whether its listing was applied: false when a newer scan or a change of folder came first. */
  function scanFolder(path: string): Promise<boolean> {
    const generation = ++scanGeneration
    const done = runScan(path, generation)
    runningScan = { path, generation, done }
    return done
  }

  async function runScan(path: string, generation: number): Promise<boolean> {
    const isNewest = () => generation === scanGeneration
    isLoading.value = true
    heldChanges = { folder: path, changes: [] }
    // watched before it is read: a change made meanwhile is in the listing or comes after it
    await watchFolder(path)
    let files: MemeFile[]
    try {
      files = await invokeCommand('scan_folder', { folderPath: path })
    } catch (error) {
      console.error('Failed to scan folder:', error)
      if (!isNewest()) return false
      heldChanges = null
      endScan()
      throw error
    }
    if (!isNewest()) return false
    try {
      listedFolder = path
      setFiles(files)
      releaseChanges()
      await vocabulary.mergeTagsFrom(allFiles.value)
    } finally {
      if (isNewest()) endScan()
    }
    return true
  }

  function endScan() {
    isLoading.value = false
    runningScan = null
  }

  /** A scan of the folder already under way is awaited rather than started again. */
  async function listFolder(folder: string): Promise<void> {
    try {
      if (runningScan?.path === folder) await runningScan.done
      if (listedFolder !== folder) await scanFolder(folder)
    } catch {
      // scanFolder has logged it; without a listing no picture is renamed
    }
  }

  /**
   * A picture that left the folder: its record goes in place, so the view keeps its page and the
   * neighbours of the selection; the path index loses the same entry.
   */
  function removeRecord(path: string) {
    const files = allFiles.value
    const index = files.findIndex((file) => file.path === path)
    if (index < 0) return
    files.splice(index, 1)
    if (indexedFiles === files) pathIndex.delete(path)
    triggerRef(allFiles)
  }

  function inListedFolder(path: string): boolean {
    return listedFolder !== null && folderOf(path) === listedFolder.replace(/[\\/]+$/, '')
  }

  /**
   * A rename of the application's own from `oldPath`, answered: `file` is the picture's record
   * when it was sent, else the listing's record of the old path (a rescan came meanwhile). The
   * live folder may have renamed the record already, or brought the new name as a record of its
   * own: the picture keeps one record, under its new name.
   */
  function settleRename(
    file: MemeFile | undefined,
    oldPath: string,
    tags: string[],
    isTagged: boolean,
    newPath: string,
  ) {
    const listed = file && findRecord(file.path) === file ? file : findRecord(oldPath)
    const arrived = findRecord(newPath)
    if (arrived && arrived !== listed) {
      if (listed) {
        for (const follower of followers) follower.merged?.(listed, arrived)
        removeRecord(listed.path)
      }
    } else if (listed) {
      applyRename(listed, tags, isTagged, newPath)
    }
  }

  function watchFolder(path: string): Promise<void> {
    watchRequests = watchRequests.then(async () => {
      if (watchedFolder === path) return
      try {
        await invokeCommand('watch_folder', { folderPath: path })
        watchedFolder = path
      } catch (error) {
        // the listing works without it; the next scan asks again
        watchedFolder = null
        console.error('Failed to watch folder:', error)
      }
    })
    return watchRequests
  }

  /**
   * What other programs changed in the watched folder: applied to the listing in one pass when
   * it is that folder's (held while a listing of it is being read), so the page and the selected
   * picture stay; new pictures go to the end, as they would after the pictures already listed.
   */
  function applyFolderChange(change: FolderChange) {
    if (heldChanges) {
      if (heldChanges.folder === change.folder) heldChanges.changes.push(change)
      return
    }
    if (change.folder !== listedFolder) return
    if ('rescan' in change) void refreshListing(change.folder)
    else applyChanges(change.renamed, change.removed, change.added, change.changed ?? [])
  }

  function releaseChanges() {
    const held = heldChanges
    heldChanges = null
    for (const change of held?.changes ?? []) applyFolderChange(change)
  }

  // The host lost track of the folder: it is read again quietly, each record that is still there
  // kept in its place, so neither the page nor the selection moves.
  async function refreshListing(folder: string) {
    const generation = scanGeneration
    heldChanges = { folder, changes: [] }
    // asked afresh: a watch whose folder went away has ended
    watchedFolder = null
    await watchFolder(folder)
    let files: MemeFile[] | null = null
    try {
      files = await invokeCommand('scan_folder', { folderPath: folder })
    } catch (error) {
      console.error('Failed to scan folder again:', error)
    }
    // a scan begun meanwhile holds the changes and replaces the listing itself
    if (generation !== scanGeneration || listedFolder !== folder) return
    if (files) {
      const listed = new Set(files.map((file) => file.path))
      const known = new Set(allFiles.value.map((file) => file.path))
      applyChanges(
        [],
        allFiles.value.filter((file) => !listed.has(file.path)).map((file) => file.path),
        files.filter((file) => !known.has(file.path)),
      )
    }
    releaseChanges()
  }

  /**
   * One pass over the listing, whatever the size of the change: the array stays the same one
   * (the views keep their page and selection), one update for the views. A picture whose content
   * may have changed under a path the page showed gets a new revision, so its addresses change
   * and the web view loads it again: one written (`written`), one replaced by another (renamed
   * over it, or saved through a temporary file: "added" again), and a path let go (whatever
   * comes under it later is other content). A record that arrives now is loaded afresh anyway.
   */
  function applyChanges(
    renamed: { from: string; to: MemeFile }[],
    removed: string[],
    added: MemeFile[],
    written: string[] = [],
  ) {
    const files = allFiles.value
    const pathIndex = indexedPaths()
    const gone = new Set<MemeFile>()
    const arrived: MemeFile[] = []
    let changed = false
    // every "from" out first: names swapped between two pictures are two renames
    const moving = renamed.map(({ from }) => {
      const file = pathIndex.get(from)
      pathIndex.delete(from)
      if (file) bumpPictureRevision(from)
      return file
    })
    renamed.forEach(({ to }, i) => {
      const file = moving[i]
      const held = pathIndex.get(to.path)
      if (held) {
        // without a record of its own the rename was applied already (the application's own)
        if (file) {
          for (const follower of followers) follower.merged?.(file, held)
          gone.add(file)
          bumpPictureRevision(to.path)
        }
      } else if (file) {
        file.name = to.name
        file.path = to.path
        file.tags = to.tags
        file.is_tagged = to.is_tagged
        pathIndex.set(to.path, file)
        changed = true
      } else {
        arrived.push(to)
        pathIndex.set(to.path, to)
      }
    })
    for (const path of removed) {
      const file = pathIndex.get(path)
      if (!file) continue
      gone.add(file)
      pathIndex.delete(path)
      bumpPictureRevision(path)
    }
    for (const file of added) {
      if (pathIndex.has(file.path)) {
        bumpPictureRevision(file.path)
        continue
      }
      arrived.push(file)
      pathIndex.set(file.path, file)
    }
    const fresh = new Set(arrived)
    for (const path of written) {
      const file = pathIndex.get(path)
      if (file && !fresh.has(file)) bumpPictureRevision(path)
    }
    if (gone.size === 0 && arrived.length === 0 && !changed) return
    if (gone.size > 0) {
      let kept = 0
      for (let i = 0; i < files.length; i++) {
        const file = files[i] as MemeFile
        if (!gone.has(file)) files[kept++] = file
      }
      files.length = kept
    }
    for (const file of arrived) files.push(markRaw(file))
    triggerRef(allFiles)
    for (const follower of followers) follower.changed(arrived)
    // pictures that came with tags of their own bring them into the vocabulary, as a scan does
    const known = new Set(vocabulary.allTags)
    const bringsTags = (file: MemeFile) => file.tags.some((tag) => !known.has(tag))
    if (arrived.some(bringsTags) || renamed.some(({ to }) => bringsTags(to))) void vocabulary.mergeTagsFrom(files)
  }

  return {
    allFiles,
    isLoading,
    untaggedFiles,
    taggedFiles,
    follow,
    shownFolder,
    scanningFolder,
    scanFolder,
    listFolder,
    recordAt,
    findRecord,
    removeRecord,
    inListedFolder,
    settleRename,
    applyChanges,
    applyFolderChange,
  }
})
