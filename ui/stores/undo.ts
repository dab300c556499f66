import { defineStore } from 'pinia'
import { shallowRef } from 'vue'

/** Steps kept for the running session; older ones fall away. */
export const UNDO_DEPTH = 50

/** One picture's rename made by a step: where it went, and the name and tags to put back. */
export interface NameChange {
  /** the path the application left the picture at */
  path: string
  /** the file name it had before, restored exactly (an untagged name stays untagged) */
  oldName: string
  oldTags: string[]
  /** the identity of the file the step left there (the backend's text); null when not known */
  identity: string | null
}

/** A picture a step moved into the system's trash: where it was, and the file that went. */
export interface TrashedPicture {
  path: string
  tags: string[]
  /** the identity of the file that went, by which the undo finds it in the trash; null when not known */
  identity: string | null
}

/** A copy an import added to the folder: taken back to the trash while it is the file the import made. */
export interface ImportedPicture {
  path: string
  /** the identity of the file the import made (the backend's text) */
  identity: string
}

/**
 * A change the application made to the folder: one save or edit, one whole pass over a tag, one
 * delete, one kept picture of a group of duplicates, or one import of a folder.
 */
export interface UndoStep {
  /** what the notice names when the step is taken back, e.g. 删除标签「开心」 */
  label: string
  changes: NameChange[]
  /** pictures it moved into the trash, after its renames */
  trashed: TrashedPicture[]
  /** vocabulary entries the step added and removed, taken back with it */
  addedTags: string[]
  removedTags: string[]
  /** copies an import added, sent to the trash when the step is taken back */
  imported?: ImportedPicture[]
  /** told once the step was taken back: whether every picture came back */
  undone?: (complete: boolean) => void
}

// The journal of the session's changes to the folder, newest last. Not kept across runs: a step only makes
// sense against the folder as this run left it.
export const useUndoStore = defineStore('undo', () => {
  const steps = shallowRef<UndoStep[]>([])

  function record(step: UndoStep) {
    if (
      step.changes.length === 0 &&
      step.trashed.length === 0 &&
      step.addedTags.length === 0 &&
      step.removedTags.length === 0 &&
      (step.imported ?? []).length === 0
    )
      return
    steps.value = [...steps.value.slice(-(UNDO_DEPTH - 1)), step]
  }

  function takeLast(): UndoStep | undefined {
    const last = steps.value.at(-1)
    if (last) steps.value = steps.value.slice(0, -1)
    return last
  }

  return { steps, record, takeLast }
})
