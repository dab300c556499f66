import { defineStore } from 'pinia'
import { computed, ref } from 'vue'
import { isPinyinLoaded, isPinyinQuery, loadPinyin, matchesPinyin, pinyinKeyOf, type PinyinKey } from '../domain/pinyin'
import { wordsIn } from '../domain/pictureWords'
import type { MemeFile } from '../domain/records'
import { useListingStore } from './listing'
import { usePictureWordsStore } from './pictureWords'

export const PAGE_SIZE = 20

// Lower-cased search texts of a record, made when it arrives or changes, never per keystroke.
interface SearchKey {
  name: string
  tags: string[]
  nameLower: string
  tagsLower: string[]
  // built after the list arrives, off the first page's path; undefined until then
  pinyin?: PinyinKey | null
  // the words read in the picture, apart: a picture found only by them comes after the others
  words: string | undefined
  wordsLower: string | undefined
  wordsPinyin?: PinyinKey | null
}

// not enumerable: the record still reads and compares as the plain record the backend sent
const SEARCH_KEY = Symbol('search key')
type KeyedFile = MemeFile & { [SEARCH_KEY]?: SearchKey }

// the words themselves where lower case changes nothing (most Chinese): one string kept, not two
function lowerCased(words: string | undefined): string | undefined {
  const lower = words?.toLowerCase()
  return lower === words ? words : lower
}

function searchKeyOf(file: MemeFile, words: string | undefined): SearchKey {
  return {
    name: file.name,
    tags: file.tags,
    nameLower: file.name.toLowerCase(),
    tagsLower: file.tags.map((tag) => tag.toLowerCase()),
    words,
    wordsLower: lowerCased(words),
  }
}

function pinyinOf(key: SearchKey): PinyinKey | null {
  if (key.pinyin === undefined) key.pinyin = pinyinKeyOf([key.name, ...key.tags])
  return key.pinyin
}

function wordsPinyinOf(key: SearchKey): PinyinKey | null {
  if (key.wordsPinyin === undefined)
    key.wordsPinyin = key.wordsLower === undefined ? null : pinyinKeyOf([key.wordsLower])
  return key.wordsPinyin
}

function bothPinyinOf(key: SearchKey) {
  pinyinOf(key)
  wordsPinyinOf(key)
}

// Records keyed per slice of the background build, small enough not to hold up a frame.
const PINYIN_SLICE = 2000

function anyContains(texts: string[], query: string): boolean {
  for (const text of texts) if (text.includes(query)) return true
  return false
}

// The search box's query over the listing, and the page of its results the grid shows.
export const useSearchStore = defineStore('search', () => {
  const listing = useListingStore()
  const words = usePictureWordsStore()
  const searchQuery = ref('')
  const currentPage = ref(1)
  const pageSize = PAGE_SIZE

  // Each record's keys go with the record itself, under a hidden property (a WeakMap's look-up
  // doubles a keystroke over 100,000 records): a record that leaves the listing takes its keys
  // along, and one renamed in place (or changed behind the store's back) gets fresh ones.
  function keyOf(file: MemeFile): SearchKey {
    const keyed = file as KeyedFile
    let key = keyed[SEARCH_KEY]
    const words = wordsIn(file)
    if (key === undefined || key.name !== file.name || key.tags !== file.tags) {
      key = searchKeyOf(file, words)
      if (keyed[SEARCH_KEY] === undefined) Object.defineProperty(file, SEARCH_KEY, { value: key, writable: true })
      else keyed[SEARCH_KEY] = key
    } else if (key.words !== words) {
      key.words = words
      key.wordsLower = lowerCased(words)
      key.wordsPinyin = undefined
    }
    return key
  }

  function foundByNameOrTags(key: SearchKey, query: string, byPinyin: boolean): boolean {
    if (key.nameLower.includes(query) || anyContains(key.tagsLower, query)) return true
    if (!byPinyin) return false
    const pinyin = pinyinOf(key)
    return pinyin !== null && matchesPinyin(pinyin, query)
  }

  function foundByWords(key: SearchKey, query: string, byPinyin: boolean): boolean {
    if (key.wordsLower === undefined) return false
    if (key.wordsLower.includes(query)) return true
    if (!byPinyin) return false
    const pinyin = wordsPinyinOf(key)
    return pinyin !== null && matchesPinyin(pinyin, query)
  }

  let pinyinBuild: Promise<void> = Promise.resolve()
  // set once the dictionary has loaded: a pinyin search typed before that is answered again then
  const pinyinReady = ref(isPinyinLoaded())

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

  // `files`: records of the listing `listed`; a listing that replaced it ends the build
  function buildPinyinKeysInSlices(files: MemeFile[], listed = files): Promise<void> {
    return new Promise((done) => {
      let next = 0
      const slice = () => {
        if (listing.allFiles !== listed) return done()
        const end = Math.min(next + PINYIN_SLICE, files.length)
        for (; next < end; next++) bothPinyinOf(keyOf(files[next] as MemeFile))
        if (next < files.length) setTimeout(slice, 0)
        else done()
      }
      setTimeout(slice, 0)
    })
  }

  /** Settles when the pinyin keys of the last scan, and of the words known, are all built. */
  function pinyinKeysReady(): Promise<void> {
    return pinyinBuild
  }

  const filteredFiles = computed<MemeFile[]>(() => {
    const files = listing.allFiles
    // a fresh array even when unfiltered, so views re-render after a record changed in place
    if (searchQuery.value === '') return files.slice()
    void words.revision // the results follow the readings as they come
    const query = searchQuery.value.toLowerCase()
    const byPinyin = isPinyinQuery(query) && pinyinReady.value
    const result: MemeFile[] = []
    // found only by the words in them: after those whose name or tags say it
    const byWords: MemeFile[] = []
    for (let i = 0; i < files.length; i++) {
      const file = files[i] as MemeFile
      const key = keyOf(file)
      if (foundByNameOrTags(key, query, byPinyin)) result.push(file)
      else if (foundByWords(key, query, byPinyin)) byWords.push(file)
    }
    for (let i = 0; i < byWords.length; i++) result.push(byWords[i] as MemeFile)
    return result
  })

  /** The words of a picture that the search found by its words alone; null for any other. */
  function wordsFoundIn(file: MemeFile): string | null {
    if (searchQuery.value === '') return null
    void words.revision
    const query = searchQuery.value.toLowerCase()
    const byPinyin = isPinyinQuery(query) && pinyinReady.value
    const key = keyOf(file)
    return !foundByNameOrTags(key, query, byPinyin) && foundByWords(key, query, byPinyin) ? (key.words as string) : null
  }

  const totalPages = computed(() => Math.ceil(filteredFiles.value.length / pageSize))

  const paginatedFiles = computed(() => {
    const start = (currentPage.value - 1) * pageSize
    return filteredFiles.value.slice(start, start + pageSize)
  })

  listing.follow({
    // a new listing: its keys now, its pinyin keys in the background, and the first page
    replaced(files) {
      for (let i = 0; i < files.length; i++) keyOf(files[i] as MemeFile)
      buildPinyinKeysLater(files)
      currentPage.value = 1
    },
    // pictures that came: the pinyin keys of the new records after this frame, as after a scan;
    // the page stays unless it is past the last one now
    changed(arrived) {
      if (pinyinReady.value && arrived.length > 0)
        setTimeout(() => arrived.forEach((file) => bothPinyinOf(keyOf(file))), 0)
      if (currentPage.value > Math.max(totalPages.value, 1)) currentPage.value = Math.max(totalPages.value, 1)
    },
  })

  // words that came: their pinyin keys after this frame, as after a scan
  words.follow((worded) => {
    const listed = listing.allFiles
    if (pinyinReady.value) pinyinBuild = pinyinBuild.then(() => buildPinyinKeysInSlices(worded, listed))
  })

  function setSearchQuery(text: string) {
    searchQuery.value = text
    currentPage.value = 1
  }

  function goToPage(page: number) {
    if (Number.isInteger(page) && page >= 1 && page <= totalPages.value) currentPage.value = page
  }

  return {
    searchQuery,
    currentPage,
    pageSize,
    filteredFiles,
    paginatedFiles,
    totalPages,
    setSearchQuery,
    goToPage,
    wordsFoundIn,
    pinyinKeysReady,
  }
})
