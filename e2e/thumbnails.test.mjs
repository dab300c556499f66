// A page of big photos in the search view: the grid gets small cached thumbnails in the desktop's
// thumbnail folder, the preview the whole picture; a GIF and a sticker come as they are, and a
// photo changed on disk gets a new thumbnail.
import assert from 'node:assert/strict'
import { mkdirSync, readFileSync, readdirSync, statSync } from 'node:fs'
import { join } from 'node:path'
import { after, before, test } from 'node:test'

import { App } from './lib/app.mjs'
import { localFileUrl, pressKey } from './lib/fixtures.mjs'
import { mainWindow, shot, startWithFolder } from './lib/page.mjs'
import { drawGif, drawPhoto, drawPicture } from './lib/pictures.mjs'
import { waitUntil } from './lib/wait.mjs'

const PHOTOS = ['海边', '山顶', '猫咪', '晚霞', '花园', '夜景'].map((word, i) => ({ name: `${i}${word}.jpg`, word }))

let app
let folder
let thumbnails

before(async () => {
  app = await App.start()
  folder = join(app.home, '相册 #1')
  thumbnails = join(app.home, 'cache/thumbnails/large')
  mkdirSync(folder)
  PHOTOS.forEach(({ name, word }, i) => drawPhoto(join(folder, name), word, i))
  drawGif(join(folder, '7跳舞.gif'), '跳舞', 800)
  drawPicture(join(folder, '8贴纸.png'), '贴纸', 3, 240)
  await startWithFolder(app, folder)
})
after(async () => {
  await app?.quit()
})

/** The tEXt keys of a PNG file. */
function pngText(bytes) {
  const keys = {}
  for (let at = 8; at + 12 <= bytes.length; at += 12 + bytes.readUInt32BE(at)) {
    if (bytes.toString('latin1', at + 4, at + 8) !== 'tEXt') continue
    const [key, text] = bytes.toString('latin1', at + 8, at + 8 + bytes.readUInt32BE(at)).split('\0')
    keys[key] = text
  }
  return keys
}

/** The grid's pictures by name, once all have loaded: their natural size. */
function gridPictures() {
  return app.execute(`
    const imgs = [...document.querySelectorAll('.emoji-cell img')]
    if (imgs.length !== arguments[0] || imgs.some((img) => !img.complete)) return null
    return Object.fromEntries(imgs.map((img) => [img.alt, [img.naturalWidth, img.naturalHeight]]))`, PHOTOS.length + 2)
}

/** What the web process receives for a grid picture's URL: its type and PNG size or byte count. */
function received(path) {
  return app.evaluate(
    `const response = await fetch(args[0] + '?thumb', { cache: 'no-store' })
     const bytes = new Uint8Array(await response.arrayBuffer())
     const view = new DataView(bytes.buffer)
     const png = response.headers.get('content-type') === 'image/png'
     return { status: response.status, type: response.headers.get('content-type'), bytes: bytes.length,
              size: png ? [view.getUint32(16), view.getUint32(20)] : null }`,
    localFileUrl(path),
  )
}

test('the grid shows thumbnails of the photos, the GIF and the sticker as they are', async () => {
  const shown = await waitUntil(gridPictures, { timeout: 60000 })
  for (const { name } of PHOTOS) assert.deepEqual(shown[name], [256, 192], name)
  assert.deepEqual(shown['7跳舞.gif'], [800, 800])
  assert.deepEqual(shown['8贴纸.png'], [240, 240])
  await shot(app, 'thumbnails-1-photos')

  const photo = await received(join(folder, PHOTOS[0].name))
  assert.deepEqual({ ...photo, bytes: photo.bytes < 200_000 }, { status: 200, type: 'image/png', bytes: true, size: [256, 192] })
  assert.equal((await received(join(folder, '7跳舞.gif'))).type, 'image/gif')

  // The desktop's layout: one PNG per photo, the owner's alone, naming its photo.
  const files = readdirSync(thumbnails)
  assert.equal(files.length, PHOTOS.length)
  assert.equal(statSync(thumbnails).mode & 0o777, 0o700)
  const uris = files.map((file) => {
    assert.match(file, /^[0-9a-f]{32}\.png$/)
    assert.equal(statSync(join(thumbnails, file)).mode & 0o777, 0o600)
    return pngText(readFileSync(join(thumbnails, file)))['Thumb::URI']
  })
  assert.ok(uris.includes(`file://${encodeURI(join(folder, PHOTOS[0].name)).replace('#', '%23')}`), uris.join(', '))
})

test('the preview shows the whole photo', async () => {
  await app.execute(`document.querySelector('.emoji-cell').click()`)
  pressKey(await mainWindow(), 'Return')
  const size = await waitUntil(() =>
    app.execute(`
      const img = document.querySelector('.modal-backdrop img')
      return img?.complete && img.naturalWidth > 0 ? [img.naturalWidth, img.naturalHeight] : null`),
  )
  assert.deepEqual(size, [1600, 1200])
  await shot(app, 'thumbnails-2-preview')
  pressKey(await mainWindow(), 'Escape')
})

test('a photo changed on disk gets a new thumbnail', async () => {
  const path = join(folder, PHOTOS[1].name)
  drawPhoto(path, '竖拍', 9, 900, 1200)
  assert.deepEqual((await received(path)).size, [192, 256])
  assert.equal(readdirSync(thumbnails).length, PHOTOS.length)
})
