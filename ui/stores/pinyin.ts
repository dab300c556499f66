// Search by pinyin: a query of Latin letters finds Chinese text when its letters run over
// consecutive characters, each piece being the start of one of that character's readings
// ("kaixin", "kx" and "kaix" all find 开心).
import { pinyin } from 'pinyin-pro'

/** Per UTF-16 unit of the keyed text: the readings that unit can be typed as; null breaks a run. */
export type PinyinKey = (readonly string[] | null)[]

const readingsCache = new Map<number, readonly string[] | null>()
const LATIN = /^[a-z]+$/

function isHan(code: number): boolean {
  return (code >= 0x4e00 && code <= 0x9fff) || (code >= 0x3400 && code <= 0x4dbf) || (code >= 0xf900 && code <= 0xfaff)
}

// Every reading of a character, without tones, ü typed as v; looked up once per character.
function readingsOf(code: number): readonly string[] | null {
  let readings = readingsCache.get(code)
  if (readings === undefined) {
    const spelled = pinyin(String.fromCharCode(code), { multiple: true, type: 'array', toneType: 'none', v: true })
    const latin = [...new Set(spelled.map((reading) => reading.toLowerCase()))].filter((reading) => LATIN.test(reading))
    readings = latin.length > 0 ? latin : null
    readingsCache.set(code, readings)
  }
  return readings
}

const letterReadings: readonly string[][] = Array.from({ length: 26 }, (_, i) => [String.fromCharCode(97 + i)])

/**
 * The pinyin key of some texts (a file name and its tags), or null when they hold no Chinese
 * character: Latin text is found by the plain substring search already.
 */
export function pinyinKeyOf(texts: readonly string[]): PinyinKey | null {
  const key: PinyinKey = []
  let han = false
  for (const text of texts) {
    const lower = text.toLowerCase()
    for (let i = 0; i < lower.length; i++) {
      const code = lower.charCodeAt(i)
      if (code >= 97 && code <= 122) key.push(letterReadings[code - 97] as string[])
      else if (isHan(code)) {
        const readings = readingsOf(code)
        han ||= readings !== null
        key.push(readings)
      } else key.push(null)
    }
    key.push(null) // a run never goes from one text into the next
  }
  return han ? key : null
}

/** Whether a lower-cased search text is one that pinyin can answer: Latin letters only. */
export function isPinyinQuery(query: string): boolean {
  return LATIN.test(query)
}

function runsFrom(key: PinyinKey, position: number, query: string, done: number): boolean {
  if (done === query.length) return true
  const readings = key[position]
  if (!readings) return false
  for (const reading of readings) {
    let common = 0
    while (common < reading.length && done + common < query.length && reading.charCodeAt(common) === query.charCodeAt(done + common)) common++
    // the longest piece first: a full spelling is the likelier reading of what was typed
    for (let length = common; length >= 1; length--) if (runsFrom(key, position + 1, query, done + length)) return true
  }
  return false
}

/** Whether the letters of `query` (lower case) run over consecutive characters of the key. */
export function matchesPinyin(key: PinyinKey, query: string): boolean {
  const first = query.charCodeAt(0)
  for (let position = 0; position < key.length; position++) {
    const readings = key[position]
    if (!readings) continue
    for (const reading of readings) {
      if (reading.charCodeAt(0) === first) {
        if (runsFrom(key, position, query, 0)) return true
        break
      }
    }
  }
  return false
}
