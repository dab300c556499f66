// Search by pinyin: a query of Latin letters finds Chinese text when its letters run over
// consecutive characters, each piece being the start of one of that character's readings
// ("kaixin", "kx" and "kaix" all find 开心).
//
// pinyin-pro carries its whole dictionary (about 300 KB of script): it is loaded on its own
// after the first scan, so the page starts as fast as without it.
type PinyinFunction = typeof import('pinyin-pro').pinyin

let pinyin: PinyinFunction | null = null
let loading: Promise<void> | null = null

/** Loads the pinyin dictionary once; the keys can be built when it has settled. */
export function loadPinyin(): Promise<void> {
  loading ??= import('pinyin-pro').then(
    (module) => {
      pinyin = module.pinyin
    },
    (error: unknown) => {
      loading = null // a later scan tries again
      throw error
    },
  )
  return loading
}

/** Whether the dictionary is there, so that pinyinKeyOf can answer. */
export function isPinyinLoaded(): boolean {
  return pinyin !== null
}

// Two flat strings per record: 100,000 records cost a few MB, not an array per character.
export interface PinyinKey {
  /** The keyed texts, lower case, joined by a blank so that no run goes from one into the next. */
  text: string
  /** Per UTF-16 unit of `text`, the first letter of its first reading, a blank for none. */
  firsts: string
  /** Whether some character has readings that start with different letters: then every unit is tried. */
  mixed: boolean
}

const readingsCache = new Map<number, readonly string[] | null>()
const LATIN = /^[a-z]+$/
const letterReadings: readonly (readonly string[])[] = Array.from({ length: 26 }, (_, i) => [
  String.fromCharCode(97 + i),
])

function isHan(code: number): boolean {
  return (code >= 0x4e00 && code <= 0x9fff) || (code >= 0x3400 && code <= 0x4dbf) || (code >= 0xf900 && code <= 0xfaff)
}

// Every reading of a character, without tones, ü typed as v; looked up once per character.
function hanReadings(code: number): readonly string[] | null {
  let readings = readingsCache.get(code)
  if (readings === undefined) {
    if (!pinyin) throw new Error('pinyin dictionary not loaded')
    const spelled = pinyin(String.fromCharCode(code), { multiple: true, type: 'array', toneType: 'none', v: true })
    const latin = [...new Set(spelled.map((reading) => reading.toLowerCase()))].filter((reading) => LATIN.test(reading))
    readings = latin.length > 0 ? latin : null
    readingsCache.set(code, readings)
  }
  return readings
}

/** What a unit of a keyed text can be typed as: a Latin letter itself, a character its readings. */
function readingsAt(text: string, position: number): readonly string[] | null | undefined {
  const code = text.charCodeAt(position)
  if (code >= 97 && code <= 122) return letterReadings[code - 97]
  return isHan(code) ? hanReadings(code) : null
}

/**
 * The pinyin key of some texts (a file name and its tags), or null when they hold no Chinese
 * character: Latin text is found by the plain substring search already.
 */
export function pinyinKeyOf(texts: readonly string[]): PinyinKey | null {
  const joined = texts.join(' ')
  const lower = joined.toLowerCase()
  // the text itself where lower case changes nothing (most Chinese): one string kept, not two
  const text = lower === joined ? joined : lower
  const firsts: number[] = []
  let han = false
  let mixed = false
  for (let i = 0; i < text.length; i++) {
    const readings = readingsAt(text, i)
    if (readings && isHan(text.charCodeAt(i))) {
      han = true
      mixed ||= readings.some((reading) => reading[0] !== readings[0]![0])
    }
    firsts.push(readings ? readings[0]!.charCodeAt(0) : 32)
  }
  return han ? { text, firsts: String.fromCharCode(...firsts), mixed } : null
}

/** Whether a lower-cased search text is one that pinyin can answer: Latin letters only. */
export function isPinyinQuery(query: string): boolean {
  return LATIN.test(query)
}

function runsFrom(text: string, position: number, query: string, done: number): boolean {
  if (done === query.length) return true
  if (position >= text.length) return false
  const readings = readingsAt(text, position)
  if (!readings) return false
  for (const reading of readings) {
    let common = 0
    while (
      common < reading.length &&
      done + common < query.length &&
      reading.charCodeAt(common) === query.charCodeAt(done + common)
    )
      common++
    // the longest piece first: a full spelling is the likelier reading of what was typed
    for (let length = common; length >= 1; length--) if (runsFrom(text, position + 1, query, done + length)) return true
  }
  return false
}

/** Whether the letters of `query` (lower case) run over consecutive characters of the key. */
export function matchesPinyin(key: PinyinKey, query: string): boolean {
  const { text, firsts } = key
  if (!key.mixed) {
    const first = query[0] as string
    for (let position = firsts.indexOf(first); position !== -1; position = firsts.indexOf(first, position + 1)) {
      if (runsFrom(text, position, query, 0)) return true
    }
    return false
  }
  const first = query.charCodeAt(0)
  for (let position = 0; position < text.length; position++) {
    const readings = readingsAt(text, position)
    if (readings?.some((reading) => reading.charCodeAt(0) === first) && runsFrom(text, position, query, 0)) return true
  }
  return false
}
