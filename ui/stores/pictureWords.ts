import { defineStore } from 'pinia'
import { computed, shallowRef } from 'vue'
import { invokeCommand } from '../bridge/client'
import { setWordsIn, wordsIn } from '../domain/pictureWords'
import type { MemeFile, PictureReading, PictureWords, PictureWordsRead } from '../domain/records'
import { useListingStore } from './listing'

/** What the host sends while it reads the words in the folder's pictures. */
export const PICTURE_WORDS_READ_EVENT = 'picture_words_read'

// Readings put on records per slice, small enough not to hold up a frame.
const WORDS_SLICE = 5000

/** How far the reading of the shown folder got. */
export interface WordsProgress {
  done: number
  total: number
  stopped: boolean
}

// The words the backend read in the pictures of the shown folder: asked for after each scan, then
// brought by the events of the reading in the background. They stay on the records, so they follow
// a picture through its renames; a picture that goes takes its words along.
export const usePictureWordsStore = defineStore('pictureWords', () => {
  const listing = useListingStore()
  const progress = shallowRef<WordsProgress | null>(null)
  // one more whenever some record's words changed: what depends on words reads it
  const revision = shallowRef(0)
  // how many records of the listing carry words
  const wordedCount = shallowRef(0)
  const followers: ((files: MemeFile[]) => void)[] = []

  let askedFolder: string | null = null
  // folders whose reading the user stopped: it stays stopped for the session, though every scan
  // asks for the readings known (which starts the reading again)
  const stoppedFolders = new Set<string>()
  let asking = 0
  // readings of pictures the live folder has not brought yet
  let waiting = new Map<string, string>()

  const isReading = computed(() => {
    const shown = progress.value
    return shown !== null && !shown.stopped && shown.done < shown.total
  })

  /** Told of the records whose words changed. */
  function follow(follower: (files: MemeFile[]) => void) {
    followers.push(follower)
  }

  /** The words read in the picture, for views: they follow the readings as they come. */
  function wordsOf(file: MemeFile | null | undefined): string | undefined {
    void revision.value
    return file ? wordsIn(file) : undefined
  }

  function setWords(file: MemeFile, text: string | undefined): boolean {
    const before = wordsIn(file)
    const after = text === '' ? undefined : text
    if (before === after) return false
    setWordsIn(file, after)
    wordedCount.value += (after === undefined ? 0 : 1) - (before === undefined ? 0 : 1)
    return true
  }

  function announce(changed: MemeFile[]) {
    if (changed.length === 0) return
    revision.value++
    for (const follower of followers) follower(changed)
  }

  // Readings go onto the records a slice at a time, in the order they came: the first answer for a
  // large folder holds tens of thousands, which at once would hold up a frame.
  let queue: (readonly PictureReading[])[] = []
  let queueAt = 0
  let draining = false

  function apply(readings: readonly PictureReading[]) {
    if (readings.length === 0) return
    queue.push(readings)
    if (!draining) drain()
  }

  function drain() {
    draining = true
    const changed: MemeFile[] = []
    for (let budget = WORDS_SLICE; budget > 0 && queue.length > 0;) {
      const readings = queue[0] as readonly PictureReading[]
      const end = Math.min(readings.length, queueAt + budget)
      budget -= end - queueAt
      for (; queueAt < end; queueAt++) applyOne(readings[queueAt], changed)
      if (queueAt === readings.length) {
        queue.shift()
        queueAt = 0
      }
    }
    announce(changed)
    if (queue.length > 0) setTimeout(drain, 0)
    else draining = false
  }

  function applyOne(reading: PictureReading | undefined, changed: MemeFile[]) {
    const { filePath, text } = reading ?? {}
    if (typeof filePath !== 'string' || typeof text !== 'string') return
    const file = listing.recordAt(filePath)
    if (!file) {
      if (text !== '') waiting.set(filePath, text)
    } else if (setWords(file, text)) changed.push(file)
  }

  // counts only grow within one reading; a new one (another total) starts afresh
  function advance(done: number, total: number, stopped: boolean) {
    if (!Number.isFinite(done) || !Number.isFinite(total)) return
    const shown = progress.value
    const sameRun = shown !== null && shown.total === total
    progress.value = {
      done: sameRun ? Math.max(shown.done, done) : done,
      total,
      stopped: stopped || (sameRun && shown.stopped && done < total),
    }
  }

  async function askFor(folder: string) {
    const run = ++asking
    askedFolder = folder
    waiting = new Map()
    queue = []
    queueAt = 0
    progress.value = null
    wordedCount.value = 0
    let answer: PictureWords
    try {
      answer = await invokeCommand('picture_words', { folderPath: folder })
    } catch (error) {
      // the search works without words
      console.error('Failed to ask for the words in the pictures:', error)
      return
    }
    if (run !== asking || listing.shownFolder() !== folder) return
    if (!Array.isArray(answer?.readings)) {
      console.error('Invalid reply to picture_words:', answer)
      return
    }
    apply(answer.readings)
    const stopped = stoppedFolders.has(folder)
    advance(answer.done, answer.total, stopped)
    if (stopped && answer.done < answer.total) await askToStop()
  }

  /** The readings of one of the host's events, when they are of the shown folder. */
  function applyRead(read: PictureWordsRead) {
    if (read?.folder !== askedFolder || listing.shownFolder() !== askedFolder) return
    if (!Array.isArray(read.readings)) {
      console.error('Invalid picture_words_read event:', read)
      return
    }
    apply(read.readings)
    advance(read.done, read.total, read.stopped === true)
  }

  async function askToStop(): Promise<boolean> {
    try {
      await invokeCommand('stop_reading_words')
      return true
    } catch (error) {
      console.error('Failed to stop reading the words in the pictures:', error)
      return false
    }
  }

  /** Stops the reading in the background, for the rest of the session in this folder. */
  async function stopReading(): Promise<void> {
    const folder = askedFolder
    if (!(await askToStop())) return
    if (folder !== null) stoppedFolders.add(folder)
    const shown = progress.value
    if (shown) progress.value = { ...shown, stopped: true }
  }

  listing.follow({
    replaced() {
      const folder = listing.shownFolder()
      if (folder !== null) void askFor(folder)
    },
    changed(arrived) {
      if (waiting.size === 0) return
      const changed: MemeFile[] = []
      for (const file of arrived) {
        const text = waiting.get(file.path)
        if (text === undefined) continue
        waiting.delete(file.path)
        if (setWords(file, text)) changed.push(file)
      }
      announce(changed)
    },
    merged(gone, kept) {
      const words = wordsIn(gone)
      if (words !== undefined && setWords(kept, words)) announce([kept])
      setWords(gone, undefined)
    },
  })

  return { progress, revision, wordedCount, isReading, follow, wordsOf, applyRead, stopReading }
})
