import { defineStore } from 'pinia'
import { computed, markRaw, ref, shallowRef, triggerRef } from 'vue'
import { invokeCommand } from '../bridge/client'
import { bumpPictureRevision } from '../bridge/pictureRevisions'
import { hostPlatform } from '../bridge/platform'
import { isPinyinLoaded, isPinyinQuery, loadPinyin, matchesPinyin, pinyinKeyOf, type PinyinKey } from '../domain/pinyin'
import type { FolderChange, MemeFile, RenameOutcome } from '../domain/records'
import { useSettingsStore } from './settings'
import { buildTaggedName, renameFailureText, tagListError } from '../domain/tagNames'
import { useUndoStore, type NameChange, type TrashedPicture } from './undo'

export const DEFAULT_TAGS: readonly string[] = [
  '开心', '难过', '生气', '惊讶', '疑惑', '可爱', '搞笑', '吐槽',
  '无奈', '点赞', '感动', '害怕', '得意', '害羞', '鄙视', '赞同',
  '反对', '疑问', '淡定', '兴奋', '期待', '无聊', '疲惫', '困惑',
]

export const PAGE_SIZE = 20

/** A running pass over the pictures that carry a tag: how many of them it has gone through. */
export interface TagPass {
  tag: string
  kind: 'delete' | 'rename'
  done: number
  total: number
}

/**
 * How renameTag ended: the pictures whose rename failed (with why the first of them failed), or
 * why it renamed nothing.
 */
export type TagRenameOutcome = { failed: number; reason?: string } | { refused: string }

// Pictures per rename_batch request: the request's own cost is spread over them, and the
// progress still moves and the page answers between two requests.
export const RENAME_BATCH = 250

/**
 * What taking back the last step did: its label, how many pictures could not get their name back
 * (another program moved or replaced them), and the trashed pictures that could not come back.
 */
export interface UndoOutcome {
  label: string
  failed: number
  trashStayed?: { count: number; reason: string }
}

/** How the first of a pass's failed renames failed, said for the notice. */
interface RenameFailures {
  failed: number
  reason?: string
}

interface Rename {
  filePath: string
  tags: string[]
}

/** The tags with `from` and `to` made one `to`, at the place of whichever comes first. */
export function mergeTag(tags: readonly string[], from: string, to: string): string[] {
  const merged: string[] = []
  let placed = false
  for (const tag of tags) {
    if (tag !== from && tag !== to) merged.push(tag)
    else if (!placed) {
      merged.push(to)
      placed = true
    }
  }
  return merged
}

/** Ascending by UTF-16 code units, independent of any locale. */
export function sortTags(tags: Iterable<string>): string[] {
  return Array.from(tags).sort((a, b) => (a < b ? -1 : a > b ? 1 : 0))
}

/** Final component of a path after its last slash or backslash; the fallback when that is empty. */
export function fileNameOf(path: string, fallback: string): string {
  const name = path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1)
  return name === '' ? fallback : name
}

// Lower-cased search texts of a record, made when it arrives or changes, never per keystroke.
interface SearchKey {
  name: string
  tags: string[]
  nameLower: string
  tagsLower: string[]
  // built after the list arrives, off the first page's path; undefined until then
  pinyin?: PinyinKey | null
}

function searchKeyOf(file: MemeFile): SearchKey {
  return {
    name: file.name,
    tags: file.tags,
    nameLower: file.name.toLowerCase(),
    tagsLower: file.tags.map((tag) => tag.toLowerCase()),
  }
}

function pinyinOf(key: SearchKey): PinyinKey | null {
  if (key.pinyin === undefined) key.pinyin = pinyinKeyOf([key.name, ...key.tags])
  return key.pinyin
}

// Records keyed per slice of the background build, small enough not to hold up a frame.
const PINYIN_SLICE = 2000

function anyContains(texts: string[], query: string): boolean {
  for (const text of texts) if (text.includes(query)) return true
  return false
}

export const useMemeStore = defineStore('emoji', () => {
  // Records stay plain objects: no deep proxies for 100,000 of them; triggerRef after in-place changes.
  const allFiles = shallowRef<MemeFile[]>([])
  const allTags = ref<string[]>([])
  const isLoading = ref(false)
  const currentPage = ref(1)
  const pageSize = PAGE_SIZE
  const searchQuery = ref('')
  // a pass over a large folder can take seconds: the view shows how far it got
  const tagPass = ref<TagPass | null>(null)

  const settings = useSettingsStore()
  const undo = useUndoStore()
  // an undo under way: passes and other undos wait for it
  const undoing = ref(false)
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

  // keys parallel to allFiles: rebuilt when the list is replaced, per record when one changes
  let keyedFiles: MemeFile[] | null = null
  let searchKeys: SearchKey[] = []

  let pinyinBuild: Promise<void> = Promise.resolve()
  // set once the dictionary has loaded: a pinyin search typed before that is answered again then
  const pinyinReady = ref(isPinyinLoaded())

  function searchKeysFor(files: MemeFile[]): SearchKey[] {
    if (files !== keyedFiles || files.length !== searchKeys.length) {
      searchKeys = files.map(searchKeyOf)
      keyedFiles = files
    }
    return searchKeys
  }

  // Pinyin keys take long for a large folder: built in slices after the first page is shown.
  // A pinyin search that comes first builds the keys it still lacks itself.
  function buildPinyinKeysLater(files: MemeFile[]) {
    pinyinBuild = loadPinyin().then(
      () => {
        pinyinReady.value = true
        return buildPinyinKeysInSlices(files)
      },
      // the plain search works without it; the next scan tries again
      (error: unknown) => console.error('Failed to load pinyin data:', error),
    )
  }

  function buildPinyinKeysInSlices(files: MemeFile[]): Promise<void> {
    return new Promise((done) => {
      let next = 0
      const slice = () => {
        if (keyedFiles !== files) return done()
        const keys = searchKeys
        const end = Math.min(next + PINYIN_SLICE, keys.length)
        for (; next < end; next++) pinyinOf(keys[next] as SearchKey)
        if (next < keys.length) setTimeout(slice, 0)
        else done()
      }
      setTimeout(slice, 0)
    })
  }

  /** Settles when the pinyin keys of the last scan are all built. */
  function pinyinKeysReady(): Promise<void> {
    return pinyinBuild
  }

  const untaggedFiles = computed(() => allFiles.value.filter((file) => !file.is_tagged))
  const taggedFiles = computed(() => allFiles.value.filter((file) => file.is_tagged))

  const filteredFiles = computed<MemeFile[]>(() => {
    const files = allFiles.value
    // a fresh array even when unfiltered, so views re-render after a record changed in place
    if (searchQuery.value === '') return files.slice()
    const query = searchQuery.value.toLowerCase()
    const byPinyin = isPinyinQuery(query) && pinyinReady.value
    const keys = searchKeysFor(files)
    const result: MemeFile[] = []
    for (let i = 0; i < files.length; i++) {
      const file = files[i] as MemeFile
      let key = keys[i] as SearchKey
      // a record renamed in place (or changed behind the store's back) gets fresh keys
      if (key.name !== file.name || key.tags !== file.tags) key = keys[i] = searchKeyOf(file)
      if (key.nameLower.includes(query) || anyContains(key.tagsLower, query)) result.push(file)
      else if (byPinyin) {
        const pinyin = pinyinOf(key)
        if (pinyin && matchesPinyin(pinyin, query)) result.push(file)
      }
    }
    return result
  })

  const totalPages = computed(() => Math.ceil(filteredFiles.value.length / pageSize))

  const paginatedFiles = computed(() => {
    const start = (currentPage.value - 1) * pageSize
    return filteredFiles.value.slice(start, start + pageSize)
  })

  function setFiles(files: MemeFile[]) {
    for (const file of files) markRaw(file)
    allFiles.value = markRaw(files)
    searchKeysFor(files)
    buildPinyinKeysLater(files)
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

  async function saveTagsToStorage(): Promise<void> {
    try {
      await invokeCommand('save_tags', { tags: [...allTags.value] })
    } catch (error) {
      console.error('Failed to save tags:', error)
    }
  }

  async function mergeTagsFromFiles(): Promise<void> {
    const merged = new Set(allTags.value)
    // indexed loops: this runs after every rename, and an iterator per record costs ~10x on 100,000
    const files = allFiles.value
    for (let i = 0; i < files.length; i++) {
      const tags = (files[i] as MemeFile).tags
      for (let j = 0; j < tags.length; j++) merged.add(tags[j] as string)
    }
    allTags.value = sortTags(merged)
    await saveTagsToStorage()
  }

  async function loadTagsFromStorage(): Promise<void> {
    if (allTags.value.length > 0) return
    let stored: string[] | null
    try {
      stored = await invokeCommand('load_tags')
    } catch (error) {
      console.error('Failed to load tags:', error)
      allTags.value = [...DEFAULT_TAGS]
      return
    }
    if (stored && stored.length > 0) {
      allTags.value = sortTags(stored)
    } else {
      allTags.value = [...DEFAULT_TAGS]
      await saveTagsToStorage()
    }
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
      setFiles(files)
      listedFolder = path
      currentPage.value = 1
      releaseChanges()
      await mergeTagsFromFiles()
    } finally {
      if (isNewest()) endScan()
    }
    return true
  }

  function endScan() {
    isLoading.value = false
    runningScan = null
  }

  // A scan of the folder already under way is awaited rather than started again.
  async function listFolder(folder: string): Promise<void> {
    try {
      if (runningScan?.path === folder) await runningScan.done
      if (listedFolder !== folder) await scanFolder(folder)
    } catch {
      // scanFolder has logged it; without a listing no picture is renamed
    }
  }

  // The identity of the file at `path` before the application renames it: a rename keeps it, so
  // it is the identity of the file the rename leaves; null when it cannot be asked.
  async function identityBefore(path: string): Promise<string | null> {
    try {
      const [identity] = await invokeCommand('identify_files', { filePaths: [path] })
      return identity ?? null
    } catch (error) {
      console.error('Failed to ask for the identity of a picture:', error)
      return null
    }
  }

  /**
   * Gives one picture its tags through rename_with_tags; answers its new path with the journal's
   * change for it (none when the name stayed) and the tags the vocabulary gained, for the caller's
   * step.
   */
  async function renamePicture(
    path: string,
    tags: string[],
  ): Promise<{ path: string; change: NameChange | null; addedTags: string[] }> {
    // a copy: the caller's list may be a picker selection that is cleared afterwards
    const newTags = [...tags]
    // taken before the rename: the live folder may bring the new name before the answer does
    const file = findRecord(path)
    const oldTags = file ? file.tags : []
    const identity = await identityBefore(path)
    let newPath: string
    try {
      newPath = await invokeCommand('rename_with_tags', { filePath: path, tags: newTags })
    } catch (error) {
      console.error('Failed to tag file:', error)
      throw error
    }
    settleRename(file, path, newTags, true, newPath)
    const vocabulary = new Set(allTags.value)
    await mergeTagsFromFiles()
    return {
      path: newPath,
      change: newPath === path ? null : { path: newPath, oldName: fileNameOf(path, path), oldTags, identity },
      addedTags: allTags.value.filter((tag) => !vocabulary.has(tag)),
    }
  }

  /** Answers the picture's new path. */
  async function tagFile(path: string, tags: string[], label = '保存标签'): Promise<string> {
    const renamed = await renamePicture(path, tags)
    undo.record({
      label,
      changes: renamed.change ? [renamed.change] : [],
      trashed: [],
      addedTags: renamed.addedTags,
      removedTags: [],
    })
    return renamed.path
  }

  async function addTag(tag: string): Promise<void> {
    const trimmed = tag.trim()
    if (trimmed === '' || allTags.value.includes(trimmed)) return
    allTags.value = sortTags([...allTags.value, trimmed])
    await saveTagsToStorage()
  }

  // The pictures of the folder the sidebar shows that carry the tag, whatever the listing holds now.
  async function carriersOf(tag: string): Promise<string[]> {
    const folder = settings.folderPath
    // Before any scan of this run only the vocabulary changes; a listing of another folder is
    // replaced by the shown folder's first, so no picture of a folder left behind is renamed.
    if (folder && listedFolder !== folder && (listedFolder !== null || runningScan?.path === folder))
      await listFolder(folder)
    const listed = !folder || listedFolder === folder ? allFiles.value : []
    return listed.filter((file) => file.tags.includes(tag)).map((file) => file.path)
  }

  // Renames the carriers of `tag` a batch at a time, in folder order, each to the tags `retag`
  // gives it; each record is looked up in the listing of the moment, which a rescan or a change
  // of folder may have replaced meanwhile. Answers how many renames failed.
  async function renameCarriers(
    carriers: string[],
    progress: TagPass,
    retag: (tags: string[]) => string[],
    changes: NameChange[],
  ): Promise<RenameFailures> {
    const failures: RenameFailures = { failed: 0 }
    for (let start = 0; start < carriers.length; start += RENAME_BATCH) {
      const chunk = carriers.slice(start, start + RENAME_BATCH)
      const renames: Rename[] = []
      const records: MemeFile[] = []
      for (const path of chunk) {
        const file = recordAt(path)
        if (file?.tags.includes(progress.tag)) {
          renames.push({ filePath: path, tags: retag(file.tags) })
          records.push(file)
        }
      }
      if (renames.length > 0) {
        const batch = await renameBatch(renames, records, changes)
        failures.failed += batch.failed
        failures.reason ??= batch.reason
      }
      progress.done += chunk.length
    }
    return failures
  }

  // Each rename done is noted in `changes`, for the pass's undo step; `records` are the renamed
  // pictures' records when the batch was sent.
  async function renameBatch(renames: Rename[], records: MemeFile[], changes: NameChange[]): Promise<RenameFailures> {
    const oldTags = records.map((file) => file.tags)
    let outcomes: RenameOutcome[]
    try {
      outcomes = await invokeCommand('rename_batch', { renames })
    } catch (error) {
      console.error('Failed to update files:', error)
      return { failed: renames.length, reason: typeof error === 'string' ? error : undefined }
    }
    const failures: RenameFailures = { failed: 0 }
    renames.forEach((rename, i) => {
      const outcome = outcomes[i]
      if (outcome && 'path' in outcome) {
        changes.push({
          path: outcome.path,
          oldName: fileNameOf(rename.filePath, rename.filePath),
          oldTags: oldTags[i] ?? [],
          identity: outcome.identity ?? null,
        })
        settleRename(records[i], rename.filePath, rename.tags, rename.tags.length > 0, outcome.path)
      } else {
        failures.failed++
        console.error('Failed to update file:', outcome?.error)
        if (failures.reason === undefined && outcome) {
          const name = fileNameOf(rename.filePath, rename.filePath)
          failures.reason = `「${name}」${renameFailureText(outcome.error, buildTaggedName(name, rename.tags))}`
        }
      }
    })
    return failures
  }

  function startPass(tag: string, kind: TagPass['kind']): TagPass | null {
    // a pass over pictures an undo is renaming meanwhile would race it
    if (tagPass.value || undoing.value) return null
    tagPass.value = { tag, kind, done: 0, total: 0 }
    return tagPass.value // the reactive one, so that views follow each step
  }

  function endPass(progress: TagPass) {
    if (tagPass.value === progress) tagPass.value = null
  }

  /** Takes the tag out of every picture and the vocabulary; false when another pass or an undo is running. */
  async function deleteTag(tag: string): Promise<boolean> {
    // a second pass over the same files would race the first one
    const progress = startPass(tag, 'delete')
    if (!progress) return false
    try {
      const carriers = await carriersOf(tag)
      progress.total = carriers.length
      const changes: NameChange[] = []
      await renameCarriers(carriers, progress, (tags) => tags.filter((candidate) => candidate !== tag), changes)
      const wasInVocabulary = allTags.value.includes(tag)
      allTags.value = allTags.value.filter((candidate) => candidate !== tag)
      undo.record({ label: `删除标签「${tag}」`, changes, trashed: [], addedTags: [], removedTags: wasInVocabulary ? [tag] : [] })
    } finally {
      endPass(progress)
    }
    await saveTagsToStorage()
    return true
  }

  /**
   * Renames the tag in every picture that carries it and in the vocabulary; a name that already
   * is a tag merges the two. Refused before any rename while another pass runs or when a new
   * file name would be too long.
   */
  async function renameTag(tag: string, newName: string): Promise<TagRenameOutcome> {
    const progress = startPass(tag, 'rename')
    if (!progress) return { refused: undoing.value ? '正在撤销，请稍候' : '正在处理其他标签，请稍候' }
    let failures: RenameFailures
    try {
      const carriers = await carriersOf(tag)
      const retag = (tags: string[]) => mergeTag(tags, tag, newName)
      const platform = hostPlatform()
      for (const path of carriers) {
        const file = recordAt(path)
        if (!file) continue
        const error = tagListError(file.name, retag(file.tags), platform)
        if (error) return { refused: `${file.name}：${error}` }
      }
      progress.total = carriers.length
      const changes: NameChange[] = []
      failures = await renameCarriers(carriers, progress, retag, changes)
      // pictures whose rename failed still carry the old tag: it stays in the vocabulary then
      const before = new Set(allTags.value)
      const kept = failures.failed > 0 ? allTags.value : allTags.value.filter((candidate) => candidate !== tag)
      allTags.value = sortTags(new Set([...kept, newName]))
      undo.record({
        label: `${before.has(newName) ? '合并' : '重命名'}标签「${tag}」为「${newName}」`,
        changes,
        trashed: [],
        addedTags: before.has(newName) ? [] : [newName],
        removedTags: before.has(tag) && !allTags.value.includes(tag) ? [tag] : [],
      })
    } finally {
      endPass(progress)
    }
    await saveTagsToStorage()
    return failures.failed > 0 ? failures : { failed: 0 }
  }

  // A picture that left the folder: its record goes in place, so the view keeps its page and the
  // neighbours of the selection; the search keys and the path index lose the same entry.
  function removeRecord(path: string) {
    const files = allFiles.value
    const index = files.findIndex((file) => file.path === path)
    if (index < 0) return
    const keysInStep = keyedFiles === files && searchKeys.length === files.length
    files.splice(index, 1)
    if (keysInStep) searchKeys.splice(index, 1)
    if (indexedFiles === files) pathIndex.delete(path)
    triggerRef(allFiles)
  }

  /**
   * Moves the picture into the system's trash and the listing follows; answers what the journal
   * needs to bring it back. Rejects with the reason it stayed. `spareIdentity`: the identity of a
   * picture kept, whose names the backend refuses to trash.
   */
  async function moveToTrash(path: string, spareIdentity?: string): Promise<TrashedPicture> {
    const tags = findRecord(path)?.tags ?? []
    const identity = await invokeCommand(
      'trash_picture',
      spareIdentity === undefined ? { filePath: path } : { filePath: path, spareIdentity },
    )
    removeRecord(path)
    return { path, tags, identity }
  }

  /** A delete of one picture, a step of the journal. Rejects with the reason it stayed. */
  async function trashPicture(path: string): Promise<void> {
    const trashed = await moveToTrash(path)
    undo.record({ label: `删除「${fileNameOf(path, path)}」`, changes: [], trashed: [trashed], addedTags: [], removedTags: [] })
  }

  // The folder a path is in, without the separator before the name.
  function folderOf(path: string): string {
    return path.slice(0, Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')))
  }

  function inListedFolder(path: string): boolean {
    return listedFolder !== null && folderOf(path) === listedFolder.replace(/[\\/]+$/, '')
  }

  // Brings trashed pictures back from the trash to their names; those that came back join the
  // listing when it is their folder's (the live folder may bring them too: applied once).
  async function restoreTrashed(trashed: TrashedPicture[]): Promise<UndoOutcome['trashStayed']> {
    const answers = await invokeCommand('restore_trashed', {
      filePaths: trashed.map((picture) => picture.path),
      identities: trashed.map((picture) => picture.identity),
    })
    const back: MemeFile[] = []
    let stayed: UndoOutcome['trashStayed']
    answers.forEach((answer, i) => {
      const picture = trashed[i] as TrashedPicture
      if ('path' in answer) {
        const name = fileNameOf(answer.path, answer.path)
        // the scan's rule: a name that holds "taged" anywhere counts as tagged
        if (inListedFolder(answer.path)) back.push({ name, path: answer.path, is_tagged: name.includes('taged'), tags: picture.tags })
      } else {
        stayed = { count: (stayed?.count ?? 0) + 1, reason: stayed?.reason ?? answer.error }
      }
    })
    if (back.length > 0) applyChanges([], [], back)
    return stayed
  }

  /**
   * Takes back the newest step of the journal: its trashed pictures come back from the trash, and
   * each picture still where the step left it (the same file, not another under its name) gets
   * its old name back, with the vocabulary of before. Null when there is no step, or while a pass
   * or another undo runs.
   */
  async function undoLast(): Promise<UndoOutcome | null> {
    if (undoing.value || tagPass.value) return null
    const step = undo.takeLast()
    if (!step) return null
    undoing.value = true
    try {
      // the reverse of the step's order: it renamed first and trashed after
      let trashStayed: UndoOutcome['trashStayed']
      if (step.trashed.length > 0) {
        try {
          trashStayed = await restoreTrashed(step.trashed)
        } catch (error) {
          undo.record(step) // nothing was put back: the step stays to be tried again
          throw error
        }
      }
      let failed = 0
      if (step.changes.length > 0) {
        const records = step.changes.map((change) => recordAt(change.path))
        let answers: RenameOutcome[]
        try {
          answers = await invokeCommand('restore_names', {
            filePaths: step.changes.map((change) => change.path),
            names: step.changes.map((change) => change.oldName),
            identities: step.changes.map((change) => change.identity),
          })
        } catch (error) {
          // its renames were not taken back: they stay to be tried again
          undo.record({ ...step, trashed: [] })
          throw error
        }
        answers.forEach((answer, i) => {
          const change = step.changes[i] as NameChange
          if (!('path' in answer)) {
            failed++
            return
          }
          // the scan's rule: a name that holds "taged" anywhere counts as tagged
          settleRename(records[i], change.path, change.oldTags, change.oldName.includes('taged'), answer.path)
        })
      }
      await restoreVocabulary(step.addedTags, step.removedTags)
      step.undone?.(failed === 0 && !trashStayed)
      return trashStayed ? { label: step.label, failed, trashStayed } : { label: step.label, failed }
    } finally {
      undoing.value = false
    }
  }

  // Tags the step added leave the vocabulary unless a picture still carries them; tags it
  // removed come back.
  async function restoreVocabulary(added: string[], removed: string[]) {
    if (added.length === 0 && removed.length === 0) return
    const carried = new Set<string>()
    for (const file of allFiles.value) for (const tag of file.tags) carried.add(tag)
    const vocabulary = new Set(allTags.value)
    for (const tag of added) if (!carried.has(tag)) vocabulary.delete(tag)
    for (const tag of removed) vocabulary.add(tag)
    allTags.value = sortTags(vocabulary)
    await saveTagsToStorage()
  }

  // A rename of the application's own from `oldPath`, answered: `file` is the picture's record
  // when it was sent, else the listing's record of the old path (a rescan came meanwhile). The
  // live folder may have renamed the record already, or brought the new name as a record of its
  // own: the picture keeps one record, under its new name.
  function settleRename(file: MemeFile | undefined, oldPath: string, tags: string[], isTagged: boolean, newPath: string) {
    const listed = file && findRecord(file.path) === file ? file : findRecord(oldPath)
    const arrived = findRecord(newPath)
    if (arrived && arrived !== listed) {
      if (listed) removeRecord(listed.path)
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

  // One pass over the listing, whatever the size of the change: the array stays the same one
  // (the views keep their page and selection), its search keys in step, one update for the views.
  // A picture whose content may have changed under a path the page showed gets a new revision,
  // so its addresses change and the web view loads it again: one written (`written`), one
  // replaced by another (renamed over it, or saved through a temporary file: "added" again), and
  // a path let go (whatever comes under it later is other content). A record that arrives now is
  // loaded afresh anyway.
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
      if (pathIndex.has(to.path)) {
        // without a record of its own the rename was applied already (the application's own)
        if (file) {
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
    const keysInStep = keyedFiles === files && searchKeys.length === files.length
    if (gone.size > 0) {
      let kept = 0
      for (let i = 0; i < files.length; i++) {
        const file = files[i] as MemeFile
        if (gone.has(file)) continue
        if (keysInStep) searchKeys[kept] = searchKeys[i] as SearchKey
        files[kept++] = file
      }
      files.length = kept
      if (keysInStep) searchKeys.length = kept
    }
    const newKeys: SearchKey[] = []
    for (const file of arrived) {
      files.push(markRaw(file))
      if (!keysInStep) continue
      const key = searchKeyOf(file)
      searchKeys.push(key)
      newKeys.push(key)
    }
    // the pinyin keys of the new records after this frame, as after a scan
    if (pinyinReady.value && newKeys.length > 0) setTimeout(() => newKeys.forEach(pinyinOf), 0)
    triggerRef(allFiles)
    if (currentPage.value > Math.max(totalPages.value, 1)) currentPage.value = Math.max(totalPages.value, 1)
    // pictures that came with tags of their own bring them into the vocabulary, as a scan does
    const vocabulary = new Set(allTags.value)
    const bringsTags = (file: MemeFile) => file.tags.some((tag) => !vocabulary.has(tag))
    if (arrived.some(bringsTags) || renamed.some(({ to }) => bringsTags(to))) void mergeTagsFromFiles()
  }

  /** Puts the picture itself on the system clipboard. */
  async function copyImage(path: string): Promise<void> {
    await invokeCommand('copy_image_file', { filePath: path })
  }

  function setSearchQuery(text: string) {
    searchQuery.value = text
    currentPage.value = 1
  }

  function goToPage(page: number) {
    if (Number.isInteger(page) && page >= 1 && page <= totalPages.value) currentPage.value = page
  }

  return {
    allFiles,
    allTags,
    isLoading,
    currentPage,
    pageSize,
    searchQuery,
    tagPass,
    undoing,
    untaggedFiles,
    taggedFiles,
    filteredFiles,
    paginatedFiles,
    totalPages,
    scanFolder,
    tagFile,
    renamePicture,
    addTag,
    deleteTag,
    renameTag,
    undoLast,
    trashPicture,
    moveToTrash,
    copyImage,
    setSearchQuery,
    goToPage,
    loadTagsFromStorage,
    saveTagsToStorage,
    pinyinKeysReady,
    applyFolderChange,
  }
})
