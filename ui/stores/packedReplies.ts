// Reply texts as invokeCommand resolves them, whatever carried them. Most are the result's JSON;
// a scan's reply comes packed (src/bridge/record_json.hpp) because a hundred thousand plain
// records take several times longer to cross the bridge than to parse, and is expanded here into
// exactly the records the plain JSON would give.
import type { MemeFile } from './memes'

/** The value of a command's reply text; throws when the text is not what the command answers. */
export function decodeReply(name: string, text: string): unknown {
  const value: unknown = JSON.parse(text)
  return name === 'scan_folder' ? expandMemeFiles(value) : value
}

/**
 * [folder with its separator, then per picture: name, start, end] -> the pictures' records, in
 * order. Start and end delimit the name's text after its "taged" part; 0, 0: not tagged.
 */
export function expandMemeFiles(packed: unknown): MemeFile[] {
  if (!Array.isArray(packed) || packed.length % 3 !== 1 || typeof packed[0] !== 'string')
    throw new Error('not a packed list of pictures')
  const folder: string = packed[0]
  const files: MemeFile[] = []
  for (let i = 1; i < packed.length; i += 3) {
    const name: unknown = packed[i]
    const start: unknown = packed[i + 1]
    const end: unknown = packed[i + 2]
    if (typeof name !== 'string' || typeof start !== 'number' || typeof end !== 'number')
      throw new Error('not a packed list of pictures')
    files.push({
      name,
      path: folder + name,
      is_tagged: start !== 0,
      tags: start === end ? [] : tagsOf(name.slice(start, end)),
    })
  }
  return files
}

// The non-empty "_" parts, as the host reads tags from a name.
function tagsOf(text: string): string[] {
  const parts = text.split('_')
  return parts.includes('') ? parts.filter((part) => part !== '') : parts
}
