// Real picture files drawn with ImageMagick: a coloured square with a word on it, and animated
// GIFs, for the search view's tests and screenshots.
import { execFileSync } from 'node:child_process'

const colours = ['#f87171', '#fb923c', '#facc15', '#4ade80', '#2dd4bf', '#60a5fa', '#a78bfa', '#f472b6']

/** A size x size picture (PNG, JPEG, WebP or BMP by the file's extension) showing `word`. */
export function drawPicture(file, word, index, size = 160) {
  const format = file.toLowerCase().endsWith('.gif') ? 'GIF:' : ''
  execFileSync('convert', [
    '-size', `${size}x${size}`, `xc:${colours[index % colours.length]}`,
    '-font', 'Noto-Sans-CJK-SC-Bold', '-pointsize', String(Math.round(size / 4)), '-fill', '#1f2937',
    '-gravity', 'center', '-annotate', '0', word, `${format}${file}`,
  ])
}

/** An animated GIF of two frames with `word` on both. */
export function drawGif(file, word, size = 160) {
  const frame = (colour) => ['(', '-size', `${size}x${size}`, `xc:${colour}`, '-font', 'Noto-Sans-CJK-SC-Bold',
    '-pointsize', String(Math.round(size / 4)), '-gravity', 'center', '-annotate', '0', word, ')']
  execFileSync('convert', ['-delay', '40', ...frame('#fde68a'), ...frame('#bbf7d0'), '-loop', '0', `GIF:${file}`])
}

/** Width and height from a PNG file's header. */
export function pngSize(bytes) {
  if (bytes.length < 24 || bytes.toString('latin1', 1, 4) !== 'PNG') return null
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)]
}

/** A camera-like JPEG of width x height: a seeded plasma cloud with `word` in a corner. */
export function drawPhoto(file, word, index, width = 1600, height = 1200) {
  execFileSync('convert', [
    '-seed', String(index + 1), '-size', `${width}x${height}`, 'plasma:fractal', '-blur', '0x2',
    '-font', 'Noto-Sans-CJK-SC-Bold', '-pointsize', String(Math.round(height / 5)), '-fill', 'white',
    '-stroke', '#1f2937', '-strokewidth', String(Math.max(1, Math.round(height / 200))),
    '-gravity', 'center', '-annotate', '0', word, '-quality', '90', `JPEG:${file}`,
  ])
}

/** A copy of a picture resized to `percent` of its size and saved again (as JPEG by the name). */
export function drawResizedCopy(source, file, percent, quality = 80) {
  execFileSync('convert', [source, '-resize', `${percent}%`, '-quality', String(quality), file])
}
