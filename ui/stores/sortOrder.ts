import { defineStore } from 'pinia'
import { computed, ref, shallowRef, watch } from 'vue'
import { invokeCommand } from '../bridge/client'
import { isFavourite } from '../domain/favourites'
import type { MemeFile } from '../domain/records'
import { isSortOrder, orderFiles, type SortOrder } from '../domain/sortOrder'
import { useListingStore } from './listing'
import { useRecentlySentStore } from './recentlySent'

// Arrivals in the live folder come in bursts: their times and counts are asked once after them.
const ARRIVALS_SETTLE_MS = 300

// The search view's order over the listing, and its favourites chip: the listing as the search
// filters it, sorted once per change of order, listing or keys, never per keystroke.
export const useSortOrderStore = defineStore('sortOrder', () => {
  const listing = useListingStore()
  const recent = useRecentlySentStore()
  const order = ref<SortOrder>('default')
  const favouritesOnly = ref(false)

  // Keys by record, not by path: a rename in place keeps the record and so its keys. Replaced
  // whole when an answer comes; `keys` tells the ordering they changed.
  let counts = new WeakMap<MemeFile, number>()
  let times = new WeakMap<MemeFile, number>()
  // the last answers, for a listing that comes before the next answer does
  let countsByPath = new Map<string, number>()
  let timesByName = new Map<string, number>()
  const keys = shallowRef(0)

  let loaded: Promise<void> | null = null
  let countsRequest = 0
  let timesRequest = 0
  let arrivalsTimer: ReturnType<typeof setTimeout> | undefined

  const orderedFiles = computed<readonly MemeFile[]>(() => {
    void keys.value
    const files = listing.allFiles
    const shown = favouritesOnly.value ? files.filter(isFavourite) : files
    return orderFiles(shown, order.value, {
      timeOf: (file) => times.get(file),
      countOf: (file) => counts.get(file) ?? 0,
    })
  })

  function applyCounts() {
    const next = new WeakMap<MemeFile, number>()
    for (const [path, count] of countsByPath) {
      const file = listing.recordAt(path)
      if (file) next.set(file, count)
    }
    counts = next
    keys.value++
  }

  function applyTimes() {
    const next = new WeakMap<MemeFile, number>()
    for (const file of listing.allFiles) {
      const time = timesByName.get(file.name)
      if (time !== undefined) next.set(file, time)
    }
    times = next
    keys.value++
  }

  async function refreshCounts(): Promise<void> {
    const run = ++countsRequest
    try {
      const answer = await invokeCommand('get_send_counts')
      if (run !== countsRequest) return
      countsByPath = new Map(Object.entries(answer))
      applyCounts()
    } catch (error) {
      // the order stays as it was; the next copy or scan asks again
      console.error('Failed to load send counts:', error)
    }
  }

  async function refreshTimes(): Promise<void> {
    const folder = listing.shownFolder()
    if (folder === null) return
    const run = ++timesRequest
    try {
      const answer = await invokeCommand('get_picture_times', { folderPath: folder })
      if (run !== timesRequest || listing.shownFolder() !== folder) return
      const names = answer.names === '' ? [] : answer.names.split('/')
      timesByName = new Map(names.map((name, i) => [name, answer.times[i] ?? 0]))
      applyTimes()
    } catch (error) {
      console.error('Failed to load the pictures’ times:', error)
    }
  }

  // What the chosen order needs, asked afresh.
  function refreshKeys(): Promise<void> {
    if (order.value === 'sent') return refreshCounts()
    if (order.value === 'added') return refreshTimes()
    return Promise.resolve()
  }

  listing.follow({
    // the order chosen last, with the first listing; the last answers at once (most paths
    // stand), then fresh ones: a rename since moved them
    replaced() {
      if (!loaded) void loadOrder()
      if (order.value === 'sent') applyCounts()
      if (order.value === 'added') applyTimes()
      void refreshKeys()
    },
    changed(arrived) {
      if (arrived.length === 0 || order.value === 'default' || order.value === 'name') return
      clearTimeout(arrivalsTimer)
      arrivalsTimer = setTimeout(() => void refreshKeys(), ARRIVALS_SETTLE_MS)
    },
  })

  // a copy moved the recently sent list: the counts moved with it
  watch(
    () => recent.paths,
    () => {
      if (order.value === 'sent') void refreshCounts()
    },
  )

  /** The order chosen last, once per run; the folder's order when none was or it cannot be read. */
  function loadOrder(): Promise<void> {
    loaded ??= (async () => {
      try {
        const saved = await invokeCommand('load_sort_order')
        // a choice made while the file was read stands
        if (isSortOrder(saved) && order.value === 'default') {
          order.value = saved
          await refreshKeys()
        }
      } catch (error) {
        console.error('Failed to load the sort order:', error)
      }
    })()
    return loaded
  }

  async function setOrder(next: SortOrder): Promise<void> {
    if (next === order.value) return
    order.value = next
    const keysReady = refreshKeys()
    try {
      await invokeCommand('save_sort_order', { order: next })
    } catch (error) {
      // the view is ordered anyway; only the next start does not know it
      console.error('Failed to save the sort order:', error)
    }
    await keysReady
  }

  function setFavouritesOnly(only: boolean) {
    favouritesOnly.value = only
  }

  return { order, favouritesOnly, orderedFiles, loadOrder, setOrder, setFavouritesOnly }
})
