// One keystroke of the search view over 100,000 pictures, a third of them with the words read in
// them: the meme store against a bare loop over the same keys computed beforehand (lower-case
// texts, pinyin for queries of Latin letters; names and tags first, then words). Also prints how
// long the pinyin keys take to build after a scan, that the first page was there before them, and
// what the readings add to the heap. Run: npm --prefix ui run bench:search
import { performance } from 'node:perf_hooks'
import { createPinia, setActivePinia } from 'pinia'
import { useMemeStore } from '@/stores/memes'
import type { MemeFile, PictureReading } from '@/domain/records'
import { wordsIn } from '@/domain/pictureWords'
import { usePictureWordsStore } from '@/stores/pictureWords'
import { isPinyinQuery, matchesPinyin, pinyinKeyOf } from '@/domain/pinyin'

const RECORDS = 100_000
const ROUNDS = 15
const WARMUP_ROUNDS = 3

// deterministic pseudo-random numbers (mulberry32)
function random(seed: number) {
  let state = seed >>> 0
  return () => {
    state = (state + 0x6d2b79f5) >>> 0
    let t = state
    t = Math.imul(t ^ (t >>> 15), t | 1)
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61)
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296
  }
}

const chineseWords = ['猫猫', '狗狗', '熊猫', '表情', '开心', '哈哈', '无语', '震惊', '可爱', '沙雕', '打工人', '摸鱼', '晚安', '早上好', '谢谢']
const latinWords = ['Cat', 'dog', 'Meme', 'LOL', 'funny', 'Panda', 'wow', 'OK', 'reaction', 'Doge', 'pepe', 'Happy']
const tagPool = ['开心', '难过', '生气', '惊讶', '可爱', '搞笑', '吐槽', '无奈', '点赞', 'Funny', 'Cute', 'WTF', 'gif动图', 'Anime']
const extensions = ['.png', '.jpg', '.gif', '.webp', '.PNG', '.jpeg']
// captions as memes carry them, joined in twos and threes; some Latin among them
const captionPool = ['我太难了', '你礼貌吗', '打工人', '摸鱼', '下班了', '不想上班', '谢谢老板', '好的收到', '我裂开了', '绝绝子',
  '芭比Q了', '666', 'OK', 'yyds', '救命', '笑死', '真香', '那咋办嘛', '我不听', '晚安玛卡巴卡', '吃了吗', '离谱', 'NO', '拿来吧你']
const WORDED_SHARE = 1 / 3
// what the readings of 100,000 pictures may add to the page's heap
const WORDS_HEAP_BUDGET_MB = 30

function makeRecords(count: number): MemeFile[] {
  const next = random(20240601)
  const pick = <T>(list: readonly T[]): T => list[Math.floor(next() * list.length)] as T
  const records: MemeFile[] = []
  for (let i = 0; i < count; i++) {
    const words = next() < 0.5 ? [pick(chineseWords), pick(chineseWords)] : [pick(latinWords), pick(chineseWords)]
    const stem = `${words.join(next() < 0.3 ? ' ' : '_')}${i}`
    const ext = pick(extensions)
    const tags: string[] = []
    if (next() < 0.45) {
      const wanted = 1 + Math.floor(next() * 3)
      while (tags.length < wanted) {
        const tag = pick(tagPool)
        if (!tags.includes(tag)) tags.push(tag)
      }
    }
    const name = tags.length > 0 ? `${stem}_taged_${tags.join('_')}${ext}` : `${stem}${ext}`
    records.push({ name, path: `/home/u/表情包/${name}`, is_tagged: tags.length > 0, tags })
  }
  return records
}

// The records as the host lists them (src/commands/scan_listing.hpp), in one part: names joined by
// "/", then the UTF-16 span of each one's tag text, two base-64 digits from '0' per offset.
function listingOf(records: MemeFile[]): string {
  const digits = (n: number) => String.fromCharCode(48 + (n >> 6), 48 + (n & 63))
  const spans = records.map(({ name, is_tagged }) =>
    is_tagged ? digits(name.indexOf('_taged_') + 7) + digits(name.lastIndexOf('.')) : '0000',
  )
  return `[0,${records.length},"/home/u/\u8868\u60c5\u5305/"]\n${records.map((r) => r.name).join('/')}${spans.join('')}`
}

function readingsOf(records: MemeFile[]): PictureReading[] {
  const next = random(20270105)
  const pick = <T>(list: readonly T[]): T => list[Math.floor(next() * list.length)] as T
  const readings: PictureReading[] = []
  for (const record of records) {
    if (next() >= WORDED_SHARE) continue
    const parts = Array.from({ length: 2 + Math.floor(next() * 2) }, () => pick(captionPool))
    readings.push({ filePath: record.path, text: parts.join(next() < 0.2 ? ' ' : '') })
  }
  return readings
}

// the typed search text, keystroke by keystroke, in several searches
const keystrokes = ['c', 'ca', 'cat', 'p', 'pn', 'png', '开', '开心', '猫', '猫猫', 'f', 'fu', 'fun', 'funny', ' ', '表情', 'zzz', 'gif', '可爱', 'a',
  'k', 'kx', 'kai', 'kaix', 'kaixin', 'm', 'mm', 'maom', 'b', 'bq', 'biaoqing', 'dgr', 'mo', 'moy',
  '我太', '礼貌', 'wtnl', 'nlmm', 'dagong', 'xiab', 'yyds', 'xs', 'zhenx', '下班']

function median(samples: number[]): number {
  const sorted = [...samples].sort((a, b) => a - b)
  const middle = Math.floor(sorted.length / 2)
  return sorted.length % 2 ? (sorted[middle] as number) : ((sorted[middle - 1] as number) + (sorted[middle] as number)) / 2
}

async function main() {
  const records = makeRecords(RECORDS)
  const reply = listingOf(records)
  const readings = readingsOf(records)
  // held back until the heap without them is measured
  let giveReadings!: () => void
  const readingsAsked = new Promise<void>((resolve) => (giveReadings = resolve))
  const wordsReply = async () => {
    await readingsAsked
    return JSON.stringify({ readings, done: readings.length, total: RECORDS })
  }
  // the page's bridge, answered in process: scan_folder delivers the records as the host's listing
  ;(globalThis as { window?: unknown }).window = {
    webkit: {
      messageHandlers: {
        ipc: {
          postMessage: async (message: string) => {
            const cmd = JSON.parse(message).cmd
            return cmd === 'scan_folder' ? reply : cmd === 'picture_words' ? wordsReply() : 'null'
          },
        },
      },
    },
  }

  setActivePinia(createPinia())
  const store = useMemeStore()
  store.allTags = ['x']
  const heap = () => (globalThis.gc?.(), process.memoryUsage().heapUsed)
  const heapBefore = heap()
  const scanStart = performance.now()
  await store.scanFolder('/home/u/表情包')
  const firstPage = store.paginatedFiles.length
  const scanMs = performance.now() - scanStart
  const heapAtFirstPage = heap()
  await store.pinyinKeysReady()
  const pinyinMs = performance.now() - scanStart - scanMs
  const pinyinHeap = heap() - heapAtFirstPage
  const files = store.allFiles

  // the readings of a third of the pictures, as picture_words answers them, with their keys
  const heapBeforeWords = heap()
  const wordsStart = performance.now()
  giveReadings()
  const words = usePictureWordsStore()
  // the longest the page is held up while they go onto the records: the gap between two turns
  let longestTurn = 0
  for (let turn = performance.now(); words.wordedCount < readings.length; ) {
    await new Promise((resolve) => setTimeout(resolve, 0))
    const now = performance.now()
    longestTurn = Math.max(longestTurn, now - turn)
    turn = now
  }
  const wordsMs = performance.now() - wordsStart
  await store.pinyinKeysReady()
  const wordsKeysMs = performance.now() - wordsStart - wordsMs
  const wordsHeap = heap() - heapBeforeWords

  // baseline: lower-case keys ready in plain arrays, the same substring test, the same first page
  const nameKeys = files.map((file) => file.name.toLowerCase())
  const tagKeys = files.map((file) => file.tags.map((tag) => tag.toLowerCase()))
  const pinyinKeys = files.map((file) => pinyinKeyOf([file.name, ...file.tags]))
  const wordKeys = files.map((file) => wordsIn(file)?.toLowerCase())
  const wordPinyinKeys = files.map((file) => {
    const words = wordsIn(file)
    return words === undefined ? null : pinyinKeyOf([words])
  })
  function bareSearch(text: string): MemeFile[] {
    const query = text.toLowerCase()
    const byPinyin = isPinyinQuery(query)
    const found: MemeFile[] = []
    const byWords: MemeFile[] = []
    for (let i = 0; i < files.length; i++) {
      const key = pinyinKeys[i]
      if (
        (nameKeys[i] as string).includes(query) ||
        (tagKeys[i] as string[]).some((tag) => tag.includes(query)) ||
        (byPinyin && key && matchesPinyin(key, query))
      ) {
        found.push(files[i] as MemeFile)
      } else {
        const words = wordKeys[i]
        const wordsKey = wordPinyinKeys[i]
        if (words !== undefined && (words.includes(query) || (byPinyin && wordsKey && matchesPinyin(wordsKey, query))))
          byWords.push(files[i] as MemeFile)
      }
    }
    return found.concat(byWords).slice(0, store.pageSize)
  }

  const storeSamples: number[] = []
  const bareSamples: number[] = []
  let checksum = 0
  for (let round = 0; round < WARMUP_ROUNDS + ROUNDS; round++) {
    for (const text of keystrokes) {
      let start = performance.now()
      store.setSearchQuery(text)
      const found = store.filteredFiles
      const page = store.paginatedFiles
      const storeMs = performance.now() - start
      checksum += found.length + page.length

      start = performance.now()
      const barePage = bareSearch(text)
      const bareMs = performance.now() - start
      checksum += barePage.length

      if (page.length !== barePage.length || page.some((file, i) => file !== barePage[i])) throw new Error(`results differ for ${JSON.stringify(text)}`)
      if (round >= WARMUP_ROUNDS) {
        storeSamples.push(storeMs)
        bareSamples.push(bareMs)
      }
    }
    store.setSearchQuery('')
  }

  const storeMedian = median(storeSamples)
  const bareMedian = median(bareSamples)
  const tagged = files.filter((file) => file.is_tagged).length
  console.log(`records: ${files.length} (${((tagged / files.length) * 100).toFixed(1)}% tagged), scan into store: ${scanMs.toFixed(1)} ms`)
  console.log(`first page: ${firstPage} records when the scan answered, before any pinyin key`)
  console.log(`pinyin keys of ${files.length} records, built in the background after that: ${pinyinMs.toFixed(1)} ms`)
  console.log(`heap: records and their keys ${((heapAtFirstPage - heapBefore) / 1e6).toFixed(0)} MB, pinyin keys ${(pinyinHeap / 1e6).toFixed(0)} MB${globalThis.gc ? '' : ' (rough: run node with --expose-gc)'}`)
  console.log(`readings: ${readings.length} (${((readings.length / files.length) * 100).toFixed(1)}% of the records), applied ${wordsMs.toFixed(1)} ms after their answer (the longest turn ${longestTurn.toFixed(1)} ms), their pinyin keys in the background ${wordsKeysMs.toFixed(1)} ms`)
  console.log(`heap: the readings and their keys add ${(wordsHeap / 1e6).toFixed(1)} MB, ${Math.round(wordsHeap / readings.length)} bytes a reading${globalThis.gc ? '' : ' (rough: run node with --expose-gc)'}`)
  console.log(`ratio readings heap / ${WORDS_HEAP_BUDGET_MB} MB: ${(wordsHeap / 1e6 / WORDS_HEAP_BUDGET_MB).toFixed(2)} (target <= 1)`)
  console.log(`keystrokes measured: ${storeSamples.length} (checksum ${checksum})`)
  console.log(`store keystroke median: ${storeMedian.toFixed(3)} ms`)
  console.log(`bare loop median:       ${bareMedian.toFixed(3)} ms`)
  console.log(`ratio store / bare:     ${(storeMedian / bareMedian).toFixed(2)} (target <= 3)`)
}

main().catch((error: unknown) => {
  console.error(error)
  process.exit(1)
})
