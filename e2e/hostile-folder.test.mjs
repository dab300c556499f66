// A picture folder that holds what is not a picture under picture names: a FIFO, a sparse
// terabyte, a link to /dev/zero, a folder, an empty file, a text, a file deleted after the scan.
// The search view opens on it at start: the window stays up and the real pictures show.
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { mkdirSync, rmSync, symlinkSync, truncateSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { after, before, test } from 'node:test'

import { APP_VERSION, App } from './lib/app.mjs'
import { localFileUrl, pngPicture, windowsNamed } from './lib/fixtures.mjs'
import { TITLE, startWithFolder } from './lib/page.mjs'
import { waitUntil } from './lib/wait.mjs'

const REAL = { '猫.png': 31, '狗_taged_开心.png': 29 }
const HOSTILE = ['x.png', 'huge.png', 'z.png', 'd.png', 'empty.png', 't.jpg', 'gone.png']

let app
let folder

before(async () => {
  app = await App.start()
  folder = join(app.home, '表情包')
  mkdirSync(folder)
  for (const [name, width] of Object.entries(REAL)) writeFileSync(join(folder, name), pngPicture(width, 20))
  execFileSync('mkfifo', [join(folder, 'x.png')])
  writeFileSync(join(folder, 'huge.png'), '')
  truncateSync(join(folder, 'huge.png'), 2 ** 40) // sparse: no disk spent
  symlinkSync('/dev/zero', join(folder, 'z.png'))
  mkdirSync(join(folder, 'd.png'))
  writeFileSync(join(folder, 'empty.png'), '')
  writeFileSync(join(folder, 't.jpg'), 'a note, not a picture\n')
  writeFileSync(join(folder, 'gone.png'), pngPicture(8, 8))
  await startWithFolder(app, folder)
})
after(async () => {
  await app?.quit()
})

/** The grid's pictures by name: their natural width once loaded, 0 when they failed. */
function gridPictures() {
  return app.execute(`
    const imgs = [...document.querySelectorAll('.emoji-cell img')]
    if (imgs.length === 0 || imgs.some((img) => !img.complete)) return null
    return Object.fromEntries(imgs.map((img) => [img.alt, img.naturalWidth]))`)
}

test('the search view shows the real pictures beside the hostile entries', async () => {
  // A wrong host could still be reading or die here: wait for every picture to settle.
  const shown = await waitUntil(gridPictures, { timeout: 30000 })
  for (const [name, width] of Object.entries(REAL)) assert.equal(shown[name], width, name)
  for (const name of ['x.png', 'huge.png', 'z.png', 'empty.png', 't.jpg'])
    assert.equal(shown[name], 0, `${name} shows as a picture that failed`)
  assert.equal(windowsNamed(TITLE).length, 1, 'the window is up')
})

test('each hostile entry answers at once, with its status, as the preview and as the grid ask', async () => {
  rmSync(join(folder, 'gone.png')) // listed by the scan, gone when asked for
  const statuses = await app.evaluate(
    `const out = {}
     for (const [name, url] of args[0]) {
       const [whole, grid] = await Promise.all([fetch(url), fetch(url + '?thumb')])
       out[name] = whole.status === grid.status ? whole.status : [whole.status, grid.status]
     }
     return out`,
    HOSTILE.map((name) => [name, localFileUrl(join(folder, name))]),
  )
  assert.deepEqual(statuses, {
    'x.png': 403,
    'huge.png': 413,
    'z.png': 403,
    'd.png': 403,
    'empty.png': 200,
    't.jpg': 200,
    'gone.png': 404,
  })
})

test('copying a hostile entry answers at once with the reason', async () => {
  const cases = [
    ['x.png', 'Not a regular file (a named pipe)'],
    ['z.png', 'Not a regular file (a device)'],
    ['d.png', 'Not a regular file (a folder)'],
    ['huge.png', 'The file is too large (1099511627776 bytes)'],
  ]
  for (const [name, error] of cases)
    assert.deepEqual(await app.invoke('copy_image_file', { filePath: join(folder, name) }), { ok: false, error }, name)
  assert.deepEqual(await app.invoke('get_app_version'), { ok: true, value: APP_VERSION })
})
