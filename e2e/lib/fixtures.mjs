// Picture files and X11 helpers for the end-to-end tests.
import { execFileSync } from 'node:child_process'
import { deflateSync } from 'node:zlib'

import { waitUntil } from './wait.mjs'

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1
  return c >>> 0
})

function crc32(bytes) {
  let c = 0xffffffff
  for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8)
  return (c ^ 0xffffffff) >>> 0
}

function chunk(type, data) {
  const body = Buffer.concat([Buffer.from(type, 'ascii'), data])
  const length = Buffer.alloc(4)
  length.writeUInt32BE(data.length)
  const crc = Buffer.alloc(4)
  crc.writeUInt32BE(crc32(body))
  return Buffer.concat([length, body, crc])
}

/** A real RGBA PNG picture of the given size: an orange gradient. */
export function pngPicture(width, height) {
  const header = Buffer.alloc(13)
  header.writeUInt32BE(width, 0)
  header.writeUInt32BE(height, 4)
  header.set([8, 6, 0, 0, 0], 8) // 8-bit RGBA, no interlace
  const rows = Buffer.alloc(height * (1 + width * 4))
  for (let y = 0; y < height; y++) {
    const row = y * (1 + width * 4)
    for (let x = 0; x < width; x++) rows.set([240, 100, (x * 255) / width, 255], row + 1 + x * 4)
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(rows)),
    chunk('IEND', Buffer.alloc(0)),
  ])
}

/** The local file URL of an absolute path, built as ui/bridge/client.ts builds it. */
export function localFileUrl(path) {
  return 'asset://localhost/' + encodeURIComponent(path)
}

/** Ids of the visible top-level windows whose title matches `name` (a regular expression). */
export function windowsNamed(name) {
  try {
    return execFileSync('xdotool', ['search', '--onlyvisible', '--name', name], { encoding: 'utf8' })
      .split('\n')
      .filter(Boolean)
  } catch {
    return [] // xdotool exits 1 when nothing matches
  }
}

export function windowName(id) {
  return execFileSync('xdotool', ['getwindowname', id], { encoding: 'utf8' }).trim()
}

export function xdotool(...args) {
  return execFileSync('xdotool', args, { encoding: 'utf8' })
}

export function pressKey(windowId, key) {
  xdotool('windowfocus', '--sync', windowId)
  xdotool('key', '--clearmodifiers', key)
}

export function typeText(windowId, text) {
  xdotool('windowfocus', '--sync', windowId)
  // the X server and the page queue the keys in order: no pause between them
  xdotool('type', '--delay', '0', text)
}

/**
 * Pastes `text` into the focused field of `windowId`. xdotool types a character outside the
 * keymap by remapping a spare key, and under load the first such character can be lost.
 */
export function pasteText(windowId, text) {
  // xclip stays behind to serve the selection; its output is not ours to wait for
  execFileSync('xclip', ['-selection', 'clipboard', '-i'], { input: text, stdio: ['pipe', 'ignore', 'ignore'] })
  pressKey(windowId, 'ctrl+v')
}

/** The title of the folder chooser that select_folder opens. */
export const CHOOSER_TITLE = '选择文件夹'

/** What another program reads from the X selection (clipboard or primary) as `target`. */
export function readSelection(target, selection = 'clipboard') {
  return execFileSync('xclip', ['-selection', selection, '-t', target, '-o'], {
    timeout: 10000,
    stdio: ['ignore', 'pipe', 'pipe'], // a failure's text goes into the error thrown
  })
}

/** The text selected in the focused field of `windowId` after Ctrl+A, or null when none is. */
function selectAll(windowId) {
  pressKey(windowId, 'ctrl+a')
  try {
    // a field's selected text is the PRIMARY selection, served by its program
    return readSelection('UTF8_STRING', 'primary').toString()
  } catch {
    return null // nothing selected: no one holds PRIMARY
  }
}

/**
 * Chooses the folder at the absolute `path` in an open folder chooser from the keyboard: the
 * home folder, the location field, the path typed over what it holds, then the accept button.
 */
export async function chooseFolder(chooser, path) {
  pressKey(chooser, 'alt+Home') // the same start whatever folder it opens on
  pressKey(chooser, 'ctrl+l')
  pressKey(chooser, 'ctrl+a')
  if (/^[\x20-\x7e]*$/.test(path)) typeText(chooser, path)
  else pasteText(chooser, path)
  // a paste arrives later than the keys after it: read the field back until it holds the path
  await waitUntil(() => [path, `${path}/`].includes(selectAll(chooser)))
  pressKey(chooser, 'alt+o')
}
