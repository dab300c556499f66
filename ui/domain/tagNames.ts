// The page's side of the rules a tag meets in a file name, checked before any rename is asked
// for; the backend builds names the same way and refuses what the host would refuse.

/** The longest file name: 255 bytes of UTF-8 on Linux, 255 UTF-16 units on Windows. */
/** The system whose file-name rules apply. */
export type Platform = 'linux' | 'windows'

export const LONGEST_NAME = 255

const MARKER = 'taged'

// Offset of the first part of the stem that is exactly the marker, or -1.
function markerPart(stem: string): number {
  for (let at = stem.indexOf(MARKER); at >= 0; at = stem.indexOf(MARKER, at + MARKER.length)) {
    const after = at + MARKER.length
    if ((at === 0 || stem[at - 1] === '_') && (after === stem.length || stem[after] === '_')) return at
  }
  return -1
}

/** The name that carries `tags` instead of the old ones; its base and extension stay. */
export function buildTaggedName(name: string, tags: readonly string[]): string {
  const dot = name.lastIndexOf('.')
  const stem = dot < 0 ? name : name.slice(0, dot)
  const extension = dot <= 0 ? '' : name.slice(dot + 1)
  const at = markerPart(stem)
  const base = at < 0 ? stem : stem.slice(0, Math.max(at - 1, 0))
  let built = `${base}_taged_${tags.join('_')}`
  if (extension !== '') built += `.${extension}`
  // a name ending in "." keeps it, or a "." of the base would begin the extension
  else if (name.endsWith('.') && name !== '..' && built.includes('.')) built += '.'
  return built
}

/** The part of a name before its tags and extension: what the name says of its own. */
export function nameBase(name: string): string {
  const dot = name.lastIndexOf('.')
  const stem = dot <= 0 ? name : name.slice(0, dot)
  const at = markerPart(stem)
  return at < 0 ? stem : stem.slice(0, Math.max(at - 1, 0))
}

const encoder = new TextEncoder()

/** A file name's length as the platform counts it. */
export function nameLength(name: string, platform: Platform): number {
  return platform === 'windows' ? name.length : encoder.encode(name).length
}

/** Why the picture named `fileName` cannot carry `tags`, or null when its new name fits. */
export function tagListError(fileName: string, tags: readonly string[], platform: Platform): string | null {
  const over = nameLength(buildTaggedName(fileName, tags), platform) - LONGEST_NAME
  if (over <= 0) return null
  const unit = platform === 'windows' ? '个字符' : '个字节'
  return `标签太长：文件名会超出系统上限 ${over} ${unit}，请减少或缩短标签`
}

const WINDOWS_REFUSED = '<>:"/\\|?*'
// a backslash is refused by the backend on every host: a name carried to Windows stays one name
const LINUX_REFUSED = '/\\'

/** Why a tag cannot stand in a file name on the platform, naming the character; null when it can. */
export function tagCharacterError(tag: string, platform: Platform): string | null {
  const refused = platform === 'windows' ? WINDOWS_REFUSED : LINUX_REFUSED
  for (const char of tag) {
    const code = char.codePointAt(0) as number
    if (refused.includes(char)) return `标签不能包含字符 “${char}”`
    if (code === 0 || (platform === 'windows' && code < 0x20)) {
      return `标签不能包含控制字符 U+${code.toString(16).toUpperCase().padStart(4, '0')}`
    }
  }
  if (platform === 'windows' && /[. ]$/.test(tag)) {
    return tag.endsWith('.') ? '标签不能以 “.” 结尾' : '标签不能以空格结尾'
  }
  return null
}

// What the system says when a rename's new name is taken: EEXIST on Linux, ERROR_FILE_EXISTS and
// ERROR_ALREADY_EXISTS on Windows, behind the backend's "Failed to rename file: ".
const NAME_TAKEN = /\(os error (17|80|183)\)$/

/** Why a rename to `newName` failed, said for a notice: a taken name by that name, else the backend's text. */
export function renameFailureText(error: string, newName: string): string {
  return NAME_TAKEN.test(error) ? `无法改名为「${newName}」：已有同名文件` : `改名失败：${error}`
}
