// Search by pinyin: a query of Latin letters finds Chinese text when its letters run over
// consecutive characters, each piece being the start of one of that character's readings
// ("kaixin", "kx" and "kaix" all find 开心).
import { pinyin } from 'pinyin-pro'

export interface PinyinKey {
  /** Per UTF-16 unit of the keyed texts: the readings it can be typed as; null breaks a run. */
  units: (readonly string[] | null)[]
  /** Per unit, the first letter of its first reading (a blank for none): where a run can start. */
  firsts: string
  /** Whether some unit has readings that start with different letters: then every unit is tried. */
  mixed: boolean
}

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
  const units: (readonly string[] | null)[] = []
  let firsts = ''
  let han = false
  let mixed = false
  for (const text of texts) {
    const lower = text.toLowerCase()
    for (let i = 0; i < lower.length; i++) {
      const code = lower.charCodeAt(i)
      let readings: readonly string[] | null = null
      if (code >= 97 && code <= 122) readings = letterReadings[code - 97] as string[]
      else if (isHan(code)) {
        readings = readingsOf(code)
        han ||= readings !== null
        mixed ||= readings !== null && readings.some((reading) => reading[0] !== readings![0]![0])
      }
      units.push(readings)
      firsts += readings ? (readings[0] as string)[0] : ' '
    }
    units.push(null) // a run never goes from one text into the next
    firsts += ' '
  }
  return han ? { units, firsts, mixed } : null
}

/** Whether a lower-cased search text is one that pinyin can answer: Latin letters only. */
export function isPinyinQuery(query: string): boolean {
  return LATIN.test(query)
}

function runsFrom(key: (readonly string[] | null)[], position: number, query: string, done: number): boolean {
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
  const units = key.units
  if (!key.mixed) {
    const first = query[0] as string
    for (let position = key.firsts.indexOf(first); position !== -1; position = key.firsts.indexOf(first, position + 1)) {
      if (runsFrom(units, position, query, 0)) return true
    }
    return false
  }
  const first = query.charCodeAt(0)
  for (let position = 0; position < units.length; position++) {
    const readings = units[position]
    if (readings?.some((reading) => reading.charCodeAt(0) === first) && runsFrom(units, position, query, 0)) return true
  }
  return false
}
