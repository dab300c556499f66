import { defineStore } from 'pinia'
import { computed, ref, shallowRef, watch } from 'vue'
import type { MemeFile } from '../domain/records'
import { useSearchStore } from './search'

/** How a click with a modifier changes the selection: Ctrl toggles one cell, Shift takes a range. */
export type SelectionClick = 'toggle' | 'range' | 'add-range'

// Several pictures of the search results chosen at once, by their paths, across pages. Empty
// while a single picture is selected: that one is the search view's own selected cell, which
// the arrow keys move. Only pictures in the results count, so a picture that left the folder or
// the search drops out by itself.
export const useSelectionStore = defineStore('selection', () => {
  const search = useSearchStore()
  const chosen = shallowRef<ReadonlySet<string>>(new Set())
  // where a Shift+click range starts: the last cell clicked without Shift
  const anchor = ref<string | null>(null)

  const chosenFiles = computed<MemeFile[]>(() => {
    if (chosen.value.size === 0) return []
    return search.filteredFiles.filter((file) => chosen.value.has(file.path))
  })
  const count = computed(() => chosenFiles.value.length)
  /** Whether several pictures are chosen: the batch keys act on them then. */
  const isMany = computed(() => count.value >= 2)

  // one picture or none is the single selection again
  function setChosen(paths: Set<string>) {
    chosen.value = paths.size >= 2 ? paths : new Set()
  }

  /** A plain click, or a key that moves the single selection: only that picture is selected. */
  function selectOnly(path: string | null) {
    chosen.value = new Set()
    anchor.value = path
  }

  /**
   * A click on `path` with Ctrl or Shift held; `selectedPath` is the single selection before it,
   * which a first Ctrl+click keeps. Answers the path that becomes the selected cell.
   */
  function click(path: string, how: SelectionClick, selectedPath: string | null) {
    const paths = new Set(chosen.value.size > 0 ? chosen.value : selectedPath ? [selectedPath] : [])
    if (how === 'toggle') {
      if (paths.has(path)) paths.delete(path)
      else paths.add(path)
      anchor.value = path
      setChosen(paths)
      return
    }
    const files = search.filteredFiles
    const from = files.findIndex((file) => file.path === (anchor.value ?? selectedPath ?? path))
    const to = files.findIndex((file) => file.path === path)
    if (to < 0) return
    // an anchor that left the results starts the range at the clicked cell
    const start = from < 0 ? to : from
    const range = files.slice(Math.min(start, to), Math.max(start, to) + 1).map((file) => file.path)
    if (from < 0) anchor.value = path
    setChosen(how === 'add-range' ? new Set([...paths, ...range]) : new Set(range))
  }

  /** Ctrl+A: every result, on every page. */
  function selectAll() {
    setChosen(new Set(search.filteredFiles.map((file) => file.path)))
  }

  /** Escape: back to the single selection. */
  function clear() {
    chosen.value = new Set()
  }

  /** The application renamed chosen pictures: they stay chosen under their new paths. */
  function followRenames(renamed: ReadonlyMap<string, string>) {
    if (chosen.value.size === 0 || renamed.size === 0) return
    chosen.value = new Set([...chosen.value].map((path) => renamed.get(path) ?? path))
    if (anchor.value !== null) anchor.value = renamed.get(anchor.value) ?? anchor.value
  }

  // other search text: other results, and a selection the user no longer sees is not acted on
  watch(
    () => search.searchQuery,
    () => clear(),
    { flush: 'sync' },
  )

  return { chosen, anchor, chosenFiles, count, isMany, selectOnly, click, selectAll, clear, followRenames }
})
