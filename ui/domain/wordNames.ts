// Names that say nothing of a picture, and the names the words read in it give it instead.
import type { MemeFile } from './records'
import { buildTaggedName, LONGEST_NAME, nameBase, nameLength, type Platform } from './tagNames'

// The bases cameras, phones, chat programs and this application give pictures (README: "Names
// that say nothing"); a copy number such as " (2)" after them changes nothing.
const SAYS_NOTHING: readonly RegExp[] = [
  // cameras and phones: IMG_4021, IMG_20230101_123456, IMG-20230101-WA0001, DSC_0012, PXL_2023...
  /^(?:img|dsc|dscn|dcim|pxl|mvimg|vid)[_-]?[\d_-]*(?:wa\d+)?$/i,
  // WeChat's saved pictures, on the phone and on the desktop; QQ's
  /^mmexport\d+$/i,
  /^wx_camera_\d+$/i,
  /^微信图片_[\d_]+$/,
  /^qq图片\d+$/i,
  // this application's pasted pictures
  /^粘贴_[\d_]+$/,
  // screenshots: Screenshot_20230101-123456_WeChat, 屏幕截图 2023-01-01 123456, Snipaste_2023-...
  /^(?:screenshot|屏幕截图|截屏|截图|snipaste)[\s_-]*\d[\w\s.-]*$/i,
  // long hexadecimal strings (digests, ids) and UUIDs
  /^[0-9a-f]{16,}$/i,
  /^[0-9a-f]{8}(?:-[0-9a-f]{4}){3}-[0-9a-f]{12}$/i,
]
const COPY_NUMBER = /\s*\(\d+\)$/

function baseSaysNothing(base: string): boolean {
  const plain = base.replace(COPY_NUMBER, '').trim()
  return SAYS_NOTHING.some((pattern) => pattern.test(plain))
}

/** Whether the picture's name, before its tags, tells nothing of what it shows. */
export function saysNothing(name: string): boolean {
  return baseSaysNothing(nameBase(name))
}

/** The most characters of the words a name takes: a name is read at a glance. */
export const WORDS_NAME_LONGEST = 40

// Windows refuses these; kept out on every system, so that a name travels. "_" separates the
// tags of a name, so it becomes a blank.
// eslint-disable-next-line no-control-regex -- control characters are what it takes out
const REFUSED = /[<>:"/\\|?*_\u0000-\u001f\u007f]/g

// no blanks around, no leading dot (a hidden file), no trailing dot (refused by Windows)
function tidy(text: string): string {
  return text
    .replace(/\s+/g, ' ')
    .replace(/^[.\s]+/, '')
    .replace(/[.\s]+$/, '')
}

/** The base the words give a name, or null when they give none worth having. */
export function baseFromWords(words: string): string | null {
  const base = tidy([...tidy(words.replace(REFUSED, ' '))].slice(0, WORDS_NAME_LONGEST).join(''))
  if (base === '' || base.toLowerCase().includes('taged') || baseSaysNothing(tidy(words)) || baseSaysNothing(base))
    return null
  return base
}

/**
 * The name a picture named `name` with `tags` gets from `words`: the words, its tags and its
 * extension kept, cut by whole characters to fit the system's longest name, numbered " (2)",
 * " (3)", ... while `isTaken` says a name is taken. Null when the words give no name.
 */
export function nameFromWords(
  name: string,
  tags: readonly string[],
  words: string,
  platform: Platform,
  isTaken: (candidate: string) => boolean,
): string | null {
  const base = baseFromWords(words)
  if (base === null) return null
  const dot = name.lastIndexOf('.')
  const extension = dot <= 0 ? '' : name.slice(dot)
  const build = (stem: string) => (tags.length > 0 ? buildTaggedName(stem + extension, tags) : stem + extension)
  for (let number = 1; ; number++) {
    const suffix = number === 1 ? '' : ` (${number})`
    const characters = [...base]
    let candidate = build(base + suffix)
    while (nameLength(candidate, platform) > LONGEST_NAME && characters.length > 1) {
      characters.pop()
      candidate = build(tidy(characters.join('')) + suffix)
    }
    if (nameLength(candidate, platform) > LONGEST_NAME) return null
    if (!isTaken(candidate)) return candidate
  }
}

/** One picture of a naming: its record, the name it has, and the one its words give it. */
export interface NamingRow {
  file: MemeFile
  oldName: string
  newName: string
}

/**
 * The renames that give the pictures of `files` whose names say nothing the names their words
 * give them, none taking a name of `folderNames` (the folder's names now) or of another row.
 */
export function planNames(
  files: readonly MemeFile[],
  wordsOf: (file: MemeFile) => string | undefined,
  platform: Platform,
  folderNames: Iterable<string>,
): NamingRow[] {
  // Windows' folders ignore letter case
  const fold = (name: string) => (platform === 'windows' ? name.toLowerCase() : name)
  const taken = new Set<string>()
  for (const name of folderNames) taken.add(fold(name))
  const rows: NamingRow[] = []
  for (const file of files) {
    const words = wordsOf(file)
    if (words === undefined || !saysNothing(file.name)) continue
    const newName = nameFromWords(file.name, file.tags, words, platform, (candidate) => taken.has(fold(candidate)))
    if (newName === null) continue
    taken.add(fold(newName))
    rows.push({ file, oldName: file.name, newName })
  }
  return rows
}
