// Keeping pictures from the clipboard (Ctrl+V) and from drops in the real window: the clipboard
// set by another program (xclip), drops from another program's drag; the file lands in the
// folder and the tagging view opens on it.
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { copyFileSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { after, before, test } from 'node:test'

import { App } from './lib/app.mjs'
import { dragOnto } from './lib/drag.mjs'
import { pressKey } from './lib/fixtures.mjs'
import { mainWindow, openView, searchBoxFocused, shot, startWithFolder } from './lib/page.mjs'
import { drawGif, drawPicture } from './lib/pictures.mjs'
import { waitUntil } from './lib/wait.mjs'

let app
let folder
let source
let window

/** Another program puts `file`'s bytes on the clipboard as `target` alone (xclip serves them). */
function offer(target, file) {
  execFileSync('xclip', ['-selection', 'clipboard', '-t', target, '-i', file], { stdio: 'ignore' })
}

function offerText(text) {
  execFileSync('xclip', ['-selection', 'clipboard', '-i'], { input: text, stdio: ['pipe', 'ignore', 'ignore'] })
}

const pasted = () => readdirSync(folder).filter((name) => name.startsWith('粘贴_')).sort()

function shown() {
  return app.execute(`return {
    path: location.pathname,
    card: document.querySelector('.card-image')?.alt ?? null,
    notice: document.querySelector('.notice')?.textContent.trim() ?? null,
  }`)
}

/**
 * Waits for the import's `notice`, then for the tagging view with `name` on its card (the view
 * reads the folder again first, which under load may outlast the notice).
 */
async function waitForCard(name, notice) {
  await waitUntil(async () => (await shown()).notice === notice)
  const want = { path: '/tagging', card: name }
  const seen = async () => {
    const { path, card } = await shown()
    return { path, card }
  }
  try {
    await waitUntil(async () => JSON.stringify(await seen()) === JSON.stringify(want))
  } catch {
    assert.deepEqual(await seen(), want)
  }
}

before(async () => {
  app = await App.start()
  folder = join(app.home, '表情 包')
  source = join(app.home, 'elsewhere')
  mkdirSync(folder)
  mkdirSync(source)
  drawPicture(join(folder, '开心_taged_开心.png'), '开心', 0)
  drawPicture(join(folder, '难过.webp'), '难过', 1)
  await startWithFolder(app, folder)
  window = await mainWindow()
  await waitUntil(() => searchBoxFocused(app))
})
after(async () => {
  await app?.quit()
})

test('Ctrl+V in the search view keeps the copied picture and opens the tagging view on it', async () => {
  drawPicture(join(source, 'copied.png'), '新的', 3)
  offer('image/png', join(source, 'copied.png'))
  pressKey(window, 'ctrl+v')
  await waitUntil(() => pasted().length === 1)
  const [name] = pasted()
  assert.match(name, /^粘贴_\d{8}_\d{6}\.png$/)
  assert.deepEqual(readFileSync(join(folder, name)), readFileSync(join(source, 'copied.png')))
  await waitForCard(name, '已添加 1 张图片')
  if ((await shown()).notice !== null) await shot(app, 'import-message')

  // the same picture again: nothing new, the card on the one already there
  await openView(app, '/gallery')
  pressKey(window, 'ctrl+v')
  await waitForCard(name, '1 张已在文件夹中')
  assert.equal(pasted().length, 1)
  await waitUntil(async () => (await shown()).notice === null)
  await shot(app, 'import-tagging')
})

test('a copy that another program has just put in the folder is found by the next paste', async () => {
  drawPicture(join(source, 'later.png'), '后来', 5)
  await openView(app, '/gallery')
  // the folder's facts know every picture by now; the copy comes in just before the paste
  copyFileSync(join(source, 'later.png'), join(folder, '别处来的.png'))
  offer('image/png', join(source, 'later.png'))
  pressKey(window, 'ctrl+v')
  await waitForCard('别处来的.png', '1 张已在文件夹中')
  assert.equal(pasted().length, 1)
})

test('Ctrl+V in the tagging view keeps copied files under their names, a GIF byte for byte', async () => {
  drawGif(join(source, '跳舞 #1.gif'), '跳舞')
  writeFileSync(join(source, 'uris'), `file://${encodeURI(join(source, '跳舞 #1.gif')).replace(/#/g, '%23')}\r\n`)
  offer('text/uri-list', join(source, 'uris'))
  await openView(app, '/tagging')
  pressKey(window, 'ctrl+v')
  await waitForCard('跳舞 #1.gif', '已添加 1 张图片')
  assert.deepEqual(readFileSync(join(folder, '跳舞 #1.gif')), readFileSync(join(source, '跳舞 #1.gif')))
})

test('text alone: the search box gets it, the tagging view says there is no picture', async () => {
  const before = readdirSync(folder).sort()
  offerText('开心')
  await openView(app, '/gallery')
  await waitUntil(() => searchBoxFocused(app))
  pressKey(window, 'ctrl+v')
  await waitUntil(() => app.execute(`return document.querySelector('.ow-input').value === '开心'`))

  await openView(app, '/tagging')
  await app.execute(`document.activeElement?.blur()`)
  pressKey(window, 'ctrl+v')
  await waitUntil(() =>
    app.execute(`return document.querySelector('.notice--error')?.textContent.trim() === '剪贴板中没有图片'`),
  )
  assert.deepEqual(readdirSync(folder).sort(), before)
})

test('files and picture bytes dropped from another program are kept; the tagging view opens on them', async () => {
  drawPicture(join(source, 'dragged.jpg'), '拖', 5)
  assert.equal(await dragOnto({ uri: join(source, 'dragged.jpg') }, 600, 400), 'dropped')
  await waitForCard('dragged.jpg', '已添加 1 张图片')
  assert.deepEqual(readFileSync(join(folder, 'dragged.jpg')), readFileSync(join(source, 'dragged.jpg')))

  drawPicture(join(source, 'from browser.webp'), '网页', 6)
  const before = pasted()
  assert.equal(await dragOnto({ type: 'image/webp', file: join(source, 'from browser.webp') }, 600, 400), 'dropped')
  await waitUntil(() => pasted().length === before.length + 1)
  const name = pasted().find((n) => !before.includes(n))
  assert.match(name, /^粘贴_\d{8}_\d{6}( \(\d+\))?\.webp$/)
  await waitUntil(async () => (await shown()).card === name)
  assert.deepEqual(readFileSync(join(folder, name)), readFileSync(join(source, 'from browser.webp')))

  // a file that is no picture: refused with a message, nothing written
  copyFileSync(join(source, 'uris'), join(source, 'notes.txt'))
  const files = readdirSync(folder).sort()
  assert.equal(await dragOnto({ uri: join(source, 'notes.txt') }, 600, 400), 'dropped')
  await waitUntil(() =>
    app.execute(`return document.querySelector('.notice--error')?.textContent.trim() === '「notes.txt」 不是图片'`),
  )
  assert.deepEqual(readdirSync(folder).sort(), files)
})
