import { defineStore } from 'pinia'
import { ref } from 'vue'
import { invokeCommand } from '../bridge/client'
import { hostPlatform } from '../bridge/platform'
import { fileNameOf } from '../domain/paths'
import type { MemeFile, RenameOutcome } from '../domain/records'
import { buildTaggedName, renameFailureText, tagListError } from '../domain/tagNames'
import { mergeTag, sortTags } from '../domain/vocabulary'
import { useListingStore } from './listing'
import { useSettingsStore } from './settings'
import { useUndoStore, type ImportedPicture, type NameChange, type TrashedPicture } from './undo'
import { useVocabularyStore } from './vocabulary'
import { errorText } from '../domain/errorText'

/** A running pass over the pictures that carry a tag: how many of them it has gone through. */
export interface TagPass {
  tag: string
  kind: 'delete' | 'rename' | 'batch'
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
  /** each picture that kept its name, and why */
  each: PictureFailure[]
}

/** A picture a batch left as it was, by its file name, and why. */
export interface PictureFailure {
  name: string
  reason: string
}

/** What a batch over chosen pictures did: how many it changed, and those it left as they were. */
export type BatchOutcome = { done: number; failed: PictureFailure[] } | { refused: string }

interface Rename {
  filePath: string
  tags: string[]
}

// What the application itself changes in the folder: a picture's tags, a pass over every picture
// that carries a tag, a picture to the trash; each a step of the undo journal, which it takes back.
export const useTagPassStore = defineStore('tagPasses', () => {
  const listing = useListingStore()
  const vocabulary = useVocabularyStore()
  const settings = useSettingsStore()
  const undo = useUndoStore()
  // a pass over a large folder can take seconds: the view shows how far it got
  const tagPass = ref<TagPass | null>(null)
  // an undo under way: passes and other undos wait for it
  const undoing = ref(false)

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
    const file = listing.findRecord(path)
    const oldTags = file ? file.tags : []
    const identity = await identityBefore(path)
    let newPath: string
    try {
      newPath = await invokeCommand('rename_with_tags', { filePath: path, tags: newTags })
    } catch (error) {
      console.error('Failed to tag file:', error)
      throw error
    }
    listing.settleRename(file, path, newTags, true, newPath)
    const known = new Set(vocabulary.allTags)
    await vocabulary.mergeTagsFrom(listing.allFiles)
    return {
      path: newPath,
      change: newPath === path ? null : { path: newPath, oldName: fileNameOf(path, path), oldTags, identity },
      addedTags: vocabulary.allTags.filter((tag) => !known.has(tag)),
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

  // The pictures of the folder the sidebar shows that carry the tag, whatever the listing holds now.
  async function carriersOf(tag: string): Promise<string[]> {
    const folder = settings.folderPath
    // Before any scan of this run only the vocabulary changes; a listing of another folder is
    // replaced by the shown folder's first, so no picture of a folder left behind is renamed.
    if (
      folder &&
      listing.shownFolder() !== folder &&
      (listing.shownFolder() !== null || listing.scanningFolder() === folder)
    )
      await listing.listFolder(folder)
    const listed = !folder || listing.shownFolder() === folder ? listing.allFiles : []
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
    const failures: RenameFailures = { failed: 0, each: [] }
    for (let start = 0; start < carriers.length; start += RENAME_BATCH) {
      const chunk = carriers.slice(start, start + RENAME_BATCH)
      const renames: Rename[] = []
      const records: MemeFile[] = []
      for (const path of chunk) {
        const file = listing.recordAt(path)
        if (file?.tags.includes(progress.tag)) {
          renames.push({ filePath: path, tags: retag(file.tags) })
          records.push(file)
        }
      }
      if (renames.length > 0) {
        const batch = await renameBatch(renames, records, changes)
        failures.failed += batch.failed
        failures.reason ??= batch.reason
        failures.each.push(...batch.each)
      }
      progress.done += chunk.length
    }
    return failures
  }

  // Each rename done is noted in `changes`, for the pass's undo step, and in `renamed` (old path
  // to new) when given; `records` are the renamed pictures' records when the batch was sent.
  async function renameBatch(
    renames: Rename[],
    records: MemeFile[],
    changes: NameChange[],
    renamed?: Map<string, string>,
  ): Promise<RenameFailures> {
    const oldTags = records.map((file) => file.tags)
    let outcomes: RenameOutcome[]
    try {
      outcomes = await invokeCommand('rename_batch', { renames })
    } catch (error) {
      console.error('Failed to update files:', error)
      const reason = errorText(error)
      const each = renames.map((rename) => ({ name: fileNameOf(rename.filePath, rename.filePath), reason }))
      return { failed: renames.length, reason, each }
    }
    const failures: RenameFailures = { failed: 0, each: [] }
    renames.forEach((rename, i) => {
      const outcome = outcomes[i]
      if (outcome && 'path' in outcome) {
        changes.push({
          path: outcome.path,
          oldName: fileNameOf(rename.filePath, rename.filePath),
          oldTags: oldTags[i] ?? [],
          identity: outcome.identity ?? null,
        })
        listing.settleRename(records[i], rename.filePath, rename.tags, rename.tags.length > 0, outcome.path)
        renamed?.set(rename.filePath, outcome.path)
      } else {
        failures.failed++
        console.error('Failed to update file:', outcome?.error)
        const name = fileNameOf(rename.filePath, rename.filePath)
        const why = outcome ? renameFailureText(outcome.error, buildTaggedName(name, rename.tags)) : ''
        failures.each.push({ name, reason: why })
        if (failures.reason === undefined && outcome) failures.reason = `「${name}」${why}`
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
      const wasInVocabulary = vocabulary.allTags.includes(tag)
      vocabulary.allTags = vocabulary.allTags.filter((candidate) => candidate !== tag)
      undo.record({
        label: `删除标签「${tag}」`,
        changes,
        trashed: [],
        addedTags: [],
        removedTags: wasInVocabulary ? [tag] : [],
      })
    } finally {
      endPass(progress)
    }
    await vocabulary.saveTagsToStorage()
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
        const file = listing.recordAt(path)
        if (!file) continue
        const error = tagListError(file.name, retag(file.tags), platform)
        if (error) return { refused: `${file.name}：${error}` }
      }
      progress.total = carriers.length
      const changes: NameChange[] = []
      failures = await renameCarriers(carriers, progress, retag, changes)
      // pictures whose rename failed still carry the old tag: it stays in the vocabulary then
      const before = new Set(vocabulary.allTags)
      const kept =
        failures.failed > 0 ? vocabulary.allTags : vocabulary.allTags.filter((candidate) => candidate !== tag)
      vocabulary.allTags = sortTags(new Set([...kept, newName]))
      undo.record({
        label: `${before.has(newName) ? '合并' : '重命名'}标签「${tag}」为「${newName}」`,
        changes,
        trashed: [],
        addedTags: before.has(newName) ? [] : [newName],
        removedTags: before.has(tag) && !vocabulary.allTags.includes(tag) ? [tag] : [],
      })
    } finally {
      endPass(progress)
    }
    await vocabulary.saveTagsToStorage()
    return failures.failed > 0 ? { failed: failures.failed, reason: failures.reason } : { failed: 0 }
  }

  /**
   * Adds `tags` to each picture at `paths` that lacks one of them, its own tags kept first: one
   * rename_batch request per RENAME_BATCH pictures and one step of the journal for them all. A
   * picture whose name would grow too long, or whose rename fails, keeps its name; the others
   * keep their new tags. `renamed` learns each new path. Refused while a pass or an undo runs.
   */
  async function addTagsToMany(
    paths: string[],
    tags: string[],
    renamed: Map<string, string> = new Map(),
  ): Promise<BatchOutcome> {
    const progress = startPass('', 'batch')
    if (!progress) return { refused: undoing.value ? '正在撤销，请稍候' : '正在处理其他标签，请稍候' }
    const chosenTags = [...tags]
    const failed: PictureFailure[] = []
    const changes: NameChange[] = []
    const known = new Set(vocabulary.allTags)
    try {
      const platform = hostPlatform()
      const renames: Rename[] = []
      const records: MemeFile[] = []
      for (const path of paths) {
        const file = listing.recordAt(path)
        if (!file) continue // gone from the folder meanwhile: nothing of it to change
        const merged = [...file.tags, ...chosenTags.filter((tag) => !file.tags.includes(tag))]
        if (merged.length === file.tags.length) continue
        const error = tagListError(file.name, merged, platform)
        if (error) failed.push({ name: file.name, reason: error })
        else {
          renames.push({ filePath: path, tags: merged })
          records.push(file)
        }
      }
      progress.total = renames.length
      for (let start = 0; start < renames.length; start += RENAME_BATCH) {
        const end = start + RENAME_BATCH
        const batch = await renameBatch(renames.slice(start, end), records.slice(start, end), changes, renamed)
        failed.push(...batch.each)
        progress.done = Math.min(end, renames.length)
      }
      await vocabulary.mergeTagsFrom(listing.allFiles)
      undo.record({
        label: `给 ${changes.length} 张图片加上标签「${chosenTags.join('、')}」`,
        changes,
        trashed: [],
        addedTags: vocabulary.allTags.filter((tag) => !known.has(tag)),
        removedTags: [],
      })
    } finally {
      endPass(progress)
    }
    return { done: changes.length, failed }
  }

  /**
   * Moves each picture at `paths` into the system's trash, one request each, and makes them one
   * step of the journal: Ctrl+Z brings them all back. One that stays is said with why; the others
   * go all the same.
   */
  async function trashMany(paths: string[]): Promise<BatchOutcome> {
    const trashed: TrashedPicture[] = []
    const failed: PictureFailure[] = []
    for (const path of paths) {
      try {
        trashed.push(await moveToTrash(path))
      } catch (error) {
        console.error('Failed to move the picture to the trash:', error)
        failed.push({ name: fileNameOf(path, path), reason: errorText(error) })
      }
    }
    undo.record({
      label: `删除 ${trashed.length} 张图片`,
      changes: [],
      trashed,
      addedTags: [],
      removedTags: [],
    })
    return { done: trashed.length, failed }
  }

  /**
   * Moves the picture into the system's trash and the listing follows; answers what the journal
   * needs to bring it back. Rejects with the reason it stayed. `spareIdentity`: the identity of a
   * picture kept, whose names the backend refuses to trash.
   */
  async function moveToTrash(path: string, spareIdentity?: string): Promise<TrashedPicture> {
    const tags = listing.findRecord(path)?.tags ?? []
    const identity = await invokeCommand(
      'trash_picture',
      spareIdentity === undefined ? { filePath: path } : { filePath: path, spareIdentity },
    )
    listing.removeRecord(path)
    return { path, tags, identity }
  }

  /** A delete of one picture, a step of the journal. Rejects with the reason it stayed. */
  async function trashPicture(path: string): Promise<void> {
    const trashed = await moveToTrash(path)
    undo.record({
      label: `删除「${fileNameOf(path, path)}」`,
      changes: [],
      trashed: [trashed],
      addedTags: [],
      removedTags: [],
    })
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
        if (listing.inListedFolder(answer.path))
          back.push({ name, path: answer.path, is_tagged: name.includes('taged'), tags: picture.tags })
      } else {
        stayed = { count: (stayed?.count ?? 0) + 1, reason: stayed?.reason ?? answer.error }
      }
    })
    if (back.length > 0) listing.applyChanges([], [], back)
    return stayed
  }

  // Sends an import's copies to the trash, each only while it is the file the import made; the
  // listing lets go of those that went. Answers how many stayed.
  async function trashImported(imported: ImportedPicture[]): Promise<number> {
    const answers = await invokeCommand('trash_imported', {
      filePaths: imported.map((picture) => picture.path),
      identities: imported.map((picture) => picture.identity),
    })
    let stayed = 0
    answers.forEach((answer, i) => {
      if ('path' in answer) listing.removeRecord((imported[i] as ImportedPicture).path)
      else stayed++
    })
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
      let failed = 0
      // an import's copies go to the trash; a copy changed or moved since stays and is counted
      if (step.imported && step.imported.length > 0) {
        try {
          failed += await trashImported(step.imported)
        } catch (error) {
          undo.record(step) // nothing went: the step stays to be tried again
          throw error
        }
      }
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
      if (step.changes.length > 0) {
        const records = step.changes.map((change) => listing.recordAt(change.path))
        let answers: RenameOutcome[]
        try {
          answers = await invokeCommand('restore_names', {
            filePaths: step.changes.map((change) => change.path),
            names: step.changes.map((change) => change.oldName),
            identities: step.changes.map((change) => change.identity),
          })
        } catch (error) {
          // its renames were not taken back: they stay to be tried again
          undo.record({ ...step, trashed: [], imported: [] })
          throw error
        }
        answers.forEach((answer, i) => {
          const change = step.changes[i] as NameChange
          if (!('path' in answer)) {
            failed++
            return
          }
          // the scan's rule: a name that holds "taged" anywhere counts as tagged
          listing.settleRename(records[i], change.path, change.oldTags, change.oldName.includes('taged'), answer.path)
        })
      }
      await vocabulary.restoreVocabulary(step.addedTags, step.removedTags, listing.allFiles)
      step.undone?.(failed === 0 && !trashStayed)
      return trashStayed ? { label: step.label, failed, trashStayed } : { label: step.label, failed }
    } finally {
      undoing.value = false
    }
  }

  return {
    tagPass,
    undoing,
    renamePicture,
    tagFile,
    deleteTag,
    renameTag,
    moveToTrash,
    trashPicture,
    addTagsToMany,
    trashMany,
    undoLast,
  }
})
