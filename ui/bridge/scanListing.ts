// A scan's reply is a listing rather than the records' JSON, because a hundred thousand plain
// records take several times longer to cross the bridge than to parse; it is expanded here into
// exactly the records the plain JSON would give. A large folder's listing comes in parts: the page
// expands each while the host lists and sends the rest.
import type { MemeFile } from '../domain/records'

const NOT_A_LISTING = 'not a listing of pictures'

// Requests for the next parts kept waiting at the host, so that it sends one while the page
// expands another.
const PARTS_AHEAD = 2

/**
 * The records of a scan. `post` sends one message and resolves with the reply text, or rejects
 * with an error text (a string); a part that is not a listing throws an Error.
 */
export async function scanInParts(
  post: (message: string) => Promise<string>,
  args: Record<string, unknown>,
): Promise<MemeFile[]> {
  const files: MemeFile[] = []
  const first = await post(JSON.stringify({ cmd: 'scan_folder', args, parts: true }))
  const { next: number, folder } = expandListingPart(first, files)
  const asked: Promise<string>[] = []
  const ask = () => {
    const reply = post(JSON.stringify({ more: number }))
    // Those asked past the last part are refused; only the awaited ones count.
    reply.catch(() => undefined)
    asked.push(reply)
  }
  if (number !== 0) for (let i = 0; i < PARTS_AHEAD; i++) ask()
  for (let next = number; next !== 0;) {
    const part = expandListingPart(await (asked.shift() as Promise<string>), files, folder)
    if (part.next !== 0 && part.next !== number) throw new Error(NOT_A_LISTING)
    next = part.next
    if (next !== 0) ask()
  }
  return files
}

export interface ListingPart {
  /** The number to ask the rest of the reply under; 0 after the last part. */
  next: number
  /** The folder, with its separator, that the first part names. */
  folder: string
}

/**
 * One part of a scan's listing, its records appended to `files` in order. The first part names
 * the folder; later ones are given it. A part: an opening JSON line [next, count] ([next, count,
 * folder] in the first), the names joined by "/", then four characters a picture: the start and
 * end of its text after the "taged" part (UTF-16 offsets, two base-64 digits from '0' each);
 * 0, 0 when it is not tagged.
 */
export function expandListingPart(text: string, files: MemeFile[], folder?: string): ListingPart {
  const lineEnd = text.indexOf('\n')
  if (lineEnd < 0) throw new Error(NOT_A_LISTING)
  const head: unknown = JSON.parse(text.slice(0, lineEnd))
  if (!Array.isArray(head) || head.length !== (folder === undefined ? 3 : 2)) throw new Error(NOT_A_LISTING)
  const [next, count] = head as unknown[]
  const base: unknown = folder ?? head[2]
  if (!isCount(next) || !isCount(count) || typeof base !== 'string') throw new Error(NOT_A_LISTING)
  const spansAt = text.length - 4 * count
  if (spansAt < lineEnd + 1 || (count === 0 && spansAt !== lineEnd + 1)) throw new Error(NOT_A_LISTING)
  const names = count === 0 ? [] : text.slice(lineEnd + 1, spansAt).split('/')
  if (names.length !== count) throw new Error(NOT_A_LISTING)
  for (let i = 0, at = spansAt; i < count; i++, at += 4) {
    const name = names[i] as string
    const start = digits(text, at)
    const end = digits(text, at + 2)
    if (!(start <= end && end <= name.length)) throw new Error(NOT_A_LISTING)
    files.push({
      name,
      path: base + name,
      is_tagged: start !== 0,
      tags: start === end ? [] : tagsOf(name.slice(start, end)),
    })
  }
  return { next, folder: base }
}

function isCount(value: unknown): value is number {
  return typeof value === 'number' && Number.isSafeInteger(value) && value >= 0
}

// Two base-64 digits from '0'; NaN past the end, which the range check refuses.
function digits(text: string, at: number): number {
  const high = text.charCodeAt(at) - 48
  const low = text.charCodeAt(at + 1) - 48
  return high >= 0 && high < 64 && low >= 0 && low < 64 ? high * 64 + low : NaN
}

// The non-empty "_" parts, as the host reads tags from a name.
function tagsOf(text: string): string[] {
  const parts = text.split('_')
  return parts.includes('') ? parts.filter((part) => part !== '') : parts
}
