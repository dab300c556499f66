import { defineStore } from 'pinia'
import { ref, shallowRef } from 'vue'
import { invokeCommand } from '../bridge/client'
import { hostPlatform } from '../bridge/platform'
import { errorText } from '../domain/errorText'
import { wordsIn } from '../domain/pictureWords'
import type { RenameOutcome } from '../domain/records'
import { renameFailureText } from '../domain/tagNames'
import { planNames, type NamingRow } from '../domain/wordNames'
import { useListingStore } from './listing'
import { useSearchStore } from './search'
import { useTagPassStore } from './tagPasses'
import { useUndoStore, type NameChange } from './undo'

/** What the journal calls a naming by words. */
export const NAMING_LABEL = '用图中文字命名'

/** The renames shown for the user to confirm, with the identity of each file when shown. */
export interface NamingPreview {
  rows: NamingRow[]
  identities: (string | null)[]
}

/** How a naming ended: how many pictures took their new names, how many stayed and why the first did. */
export type NamingOutcome = { renamed: number; failed: number; reason?: string } | { refused: string }

// Names from the words read in pictures whose names say nothing: a preview of the renames among
// the search's results, then, once the user confirms, one batch of renames and one step of the
// journal. Each rename checks that the file is still the one the preview showed.
export const useWordNamingStore = defineStore('wordNaming', () => {
  const listing = useListingStore()
  const search = useSearchStore()
  const passes = useTagPassStore()
  const undo = useUndoStore()
  const preview = shallowRef<NamingPreview | null>(null)
  const isRenaming = ref(false)

  /** Shows what the naming would do to the pictures the search finds now. */
  async function prepare(): Promise<void> {
    const rows = planNames(
      search.filteredFiles,
      wordsIn,
      hostPlatform(),
      listing.allFiles.map((file) => file.name),
    )
    let identities: (string | null)[] = rows.map(() => null)
    if (rows.length > 0) {
      try {
        identities = await invokeCommand('identify_files', { filePaths: rows.map((row) => row.file.path) })
      } catch (error) {
        // without identities every rename would be refused: nothing is offered
        console.error('Failed to ask for the identities of pictures:', error)
        throw error
      }
    }
    // a picture that is no longer there is left out
    const kept = rows.map((row, i) => ({ row, identity: identities[i] ?? null })).filter((entry) => entry.identity)
    preview.value = { rows: kept.map((entry) => entry.row), identities: kept.map((entry) => entry.identity) }
  }

  function cancel() {
    preview.value = null
  }

  /** Renames the previewed pictures, one step of the journal. */
  async function confirm(): Promise<NamingOutcome> {
    const shown = preview.value
    if (!shown || isRenaming.value) return { renamed: 0, failed: 0 }
    if (passes.tagPass || passes.undoing)
      return { refused: passes.undoing ? '正在撤销，请稍候' : '正在处理其他标签，请稍候' }
    // pictures renamed or gone since the preview keep their names
    const rows: NamingRow[] = []
    const identities: (string | null)[] = []
    shown.rows.forEach((row, i) => {
      if (row.file.name === row.oldName && listing.findRecord(row.file.path) === row.file) {
        rows.push(row)
        identities.push(shown.identities[i] ?? null)
      }
    })
    const paths = rows.map((row) => row.file.path)
    isRenaming.value = true
    let outcomes: RenameOutcome[]
    try {
      // the undo's renames serve here too: each to the name given, only while the file is the one
      // identified, never over another file
      outcomes = await invokeCommand('restore_names', {
        filePaths: paths,
        names: rows.map((row) => row.newName),
        identities,
      })
    } catch (error) {
      console.error('Failed to rename pictures by their words:', error)
      return { renamed: 0, failed: rows.length, reason: errorText(error) }
    } finally {
      isRenaming.value = false
      preview.value = null
    }
    const changes: NameChange[] = []
    let failed = shown.rows.length - rows.length
    let reason: string | undefined
    rows.forEach((row, i) => {
      const outcome = outcomes[i]
      const path = paths[i] as string
      if (outcome && 'path' in outcome) {
        const tags = row.file.tags
        changes.push({
          path: outcome.path,
          oldName: row.oldName,
          oldTags: tags,
          identity: outcome.identity ?? identities[i] ?? null,
        })
        // the scan's rule: a name that holds "taged" anywhere counts as tagged
        listing.settleRename(row.file, path, tags, row.newName.includes('taged'), outcome.path)
      } else {
        failed++
        console.error('Failed to rename a picture by its words:', outcome?.error)
        reason ??= outcome ? `「${row.oldName}」${renameFailureText(outcome.error, row.newName)}` : undefined
      }
    })
    undo.record({ label: NAMING_LABEL, changes, trashed: [], addedTags: [], removedTags: [] })
    return reason === undefined ? { renamed: changes.length, failed } : { renamed: changes.length, failed, reason }
  }

  return { preview, isRenaming, prepare, cancel, confirm }
})
