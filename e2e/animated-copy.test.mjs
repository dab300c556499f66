// Animated WebP pictures in the real window: the grid's badge, and a copy that another program
// reads back as a GIF file of the same frames; a still WebP is still copied as picture data.
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { mkdirSync, readFileSync } from 'node:fs'
import { join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { after, before, test } from 'node:test'

import { App } from './lib/app.mjs'
import { clipboardTargets } from './lib/desktop.mjs'
import { pressKey, readSelection } from './lib/fixtures.mjs'
import { click, gridShown, mainWindow, startWithFolder } from './lib/page.mjs'
import { drawPicture } from './lib/pictures.mjs'
import { waitUntil } from './lib/wait.mjs'

let app
let folder
let window

/** Three frames of 200 ms, the first half transparent, as ImageMagick writes an animated WebP. */
function drawAnimatedWebp(file) {
  const frame = (draw) => ['(', '-size', '60x60', 'xc:none', '-fill', '#f87171', '-draw', draw, ')']
  execFileSync('convert', [
    '-delay', '20', '-dispose', 'background',
    ...frame('rectangle 30,0 59,59'), ...frame('rectangle 0,30 59,59'), ...frame('rectangle 0,0 59,59'),
    '-loop', '0', `WEBP:${file}`,
  ])
}

before(async () => {
  app = await App.start()
  folder = join(app.home, '动图')
  mkdirSync(folder)
  drawAnimatedWebp(join(folder, '跳舞 #1.webp'))
  drawPicture(join(folder, '静止.webp'), '静', 0)
  await startWithFolder(app, folder)
  window = await mainWindow()
  await waitUntil(async () => (await gridShown(app)).cells.length === 2)
})
after(async () => {
  await app?.quit()
})

async function copy(name) {
  await click(app, `.emoji-cell[title="${name}"]`)
  await waitUntil(() => app.execute(`return document.querySelector('.emoji-cell--selected')?.title === arguments[0]`, name))
  pressKey(window, 'ctrl+c')
}

test('the animated WebP carries the animation badge; the still one does not', async () => {
  const badged = () =>
    app.execute(`return [...document.querySelectorAll('.emoji-cell')]
      .filter((cell) => cell.querySelector('.emoji-badge')).map((cell) => cell.title)`)
  await waitUntil(async () => (await badged()).length > 0)
  assert.deepEqual(await badged(), ['跳舞 #1.webp'])
})

test('an animated WebP is copied as a GIF file of its frames, read back by another program', async () => {
  await copy('跳舞 #1.webp')
  await waitUntil(() => clipboardTargets().includes('text/uri-list'))
  assert.ok(!clipboardTargets().includes('image/png'), 'an animation is offered as a file only')
  const uris = readSelection('text/uri-list').toString('utf8').split(/\r?\n/).filter(Boolean)
  assert.equal(uris.length, 1)
  const gif = fileURLToPath(uris[0])
  assert.equal(join(gif, '..'), join(app.home, 'cache/com.nuonuo.app/animations'))
  assert.equal(readFileSync(gif).toString('latin1', 0, 6), 'GIF89a')
  // each frame's delay, and the transparent corner of the first frame
  const frames = execFileSync('identify', ['-format', '%T\n', gif], { encoding: 'utf8' }).trim().split('\n')
  assert.deepEqual(frames, ['20', '20', '20'])
  const corner = execFileSync('convert', [`${gif}[0]`, '-format', '%[fx:int(255*p{5,5}.a)],%[fx:int(255*p{50,5}.a)]', 'info:'], {
    encoding: 'utf8',
  })
  assert.equal(corner, '0,255')
})

test('a still WebP is copied as picture data', async () => {
  await waitUntil(() => app.execute(`return document.querySelector('.copy-overlay') === null`))
  await copy('静止.webp')
  await waitUntil(() => clipboardTargets().includes('image/png'))
  assert.ok(!clipboardTargets().includes('text/uri-list'))
})
