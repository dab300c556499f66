// The words read in a picture, kept on its record under a hidden property: a rename changes the
// record in place, so the words go with it, and a record that leaves the listing takes them along.
// The search reads them for every record at every keystroke, where a map's look-up would cost.
import type { MemeFile } from './records'

// not enumerable: the record still reads and compares as the plain record the backend sent
const WORDS = Symbol('picture words')
type WordedFile = MemeFile & { [WORDS]?: string }

/** The words read in the picture; undefined when none are known. */
export function wordsIn(file: MemeFile): string | undefined {
  return (file as WordedFile)[WORDS]
}

/** Gives the record its picture's words; an empty text or undefined takes them away. */
export function setWordsIn(file: MemeFile, text: string | undefined) {
  const worded = file as WordedFile
  const words = text === '' ? undefined : text
  if (WORDS in worded) worded[WORDS] = words
  else if (words !== undefined) Object.defineProperty(file, WORDS, { value: words, writable: true })
}
