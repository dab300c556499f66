// The words in pictures, read by the program itself in the real window: a caption's part typed
// into the search box finds an untagged sticker, the tagging card offers its words, and a name
// that says nothing becomes the words, one Ctrl+Z taking it back.
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { existsSync, mkdirSync } from 'node:fs'
import { join } from 'node:path'
import { after, before, test } from 'node:test'

import { App } from './lib/app.mjs'
import { pressKey, typeText } from './lib/fixtures.mjs'
import { click, mainWindow, openView, shot, startWithFolder } from './lib/page.mjs'
import { drawPicture } from './lib/pictures.mjs'
import { waitUntil } from './lib/wait.mjs'

let app
let folder
let window

/** A sticker with `caption` in black on white, 120 pixels high, as chat programs save them. */
function drawCaption(file, caption) {
  execFileSync('convert', ['-background', 'white', '-fill', 'black', '-font', 'Noto-Sans-CJK-SC', '-size', 'x100',
    '-gravity', 'center', `label:${caption}`, '-bordercolor', 'white', '-border', '10', file])
}

before(async () => {
  app = await App.start()
  folder = join(app.home, '表情包')
  mkdirSync(folder)
  drawCaption(join(folder, 'IMG_4021.png'), '我太难了')
  drawCaption(join(folder, 'mmexport1699123456789.jpg'), '好的收到')
  drawPicture(join(folder, '开心_taged_开心.png'), '开心', 0)
  await startWithFolder(app, folder)
  window = await mainWindow()
})
after(async () => {
  await app?.quit()
})

function shown() {
  return app.execute(`
    return {
      progress: document.querySelector('.words-progress')?.textContent.trim() ?? null,
      names: [...document.querySelectorAll('.emoji-cell')].map((cell) => cell.getAttribute('title')),
      words: [...document.querySelectorAll('.emoji-caption--words')].map((c) => c.textContent.trim()),
    }`)
}

test('a part of a caption typed into the search box finds the untagged sticker that shows it', async () => {
  await app.execute(`document.querySelector('.ow-input').focus()`)
  typeText(window, '太难')
  // the reading runs in the background after the scan: its engines load first
  let last
  const found = await waitUntil(async () => {
    const now = (last = await shown())
    return now.names.length === 1 && now.words.length === 1 && now
  }, { timeout: 30000 }).catch((error) => {
    throw new Error(`${error.message}; last shown: ${JSON.stringify(last)}`)
  })
  assert.match(found.names[0], /^IMG_4021\.png\n图中文字：我太难了$/)
  assert.deepEqual(found.words, ['我太难了'])
  await shot(app, 'words-search')
  // by pinyin initials, as names are found
  pressKey(window, 'ctrl+a')
  typeText(window, 'hdsd')
  await waitUntil(async () => (await shown()).names.some((n) => n.startsWith('mmexport1699123456789.jpg')))
  assert.equal((await shown()).progress, null, 'the reading is done: its line is gone')
})

test('the tagging card shows the words and a click makes them a tag', async () => {
  await openView(app, '/tagging')
  await waitUntil(() => app.execute(`return document.querySelector('.words-text') !== null`))
  const text = await app.execute(`return document.querySelector('.words-text').textContent`)
  assert.match(text, /^图中文字：(我太难了|好的收到)/)
  await shot(app, 'words-card')
})

test('names that say nothing become the words, and one Ctrl+Z takes them back', async () => {
  await openView(app, '/gallery')
  // the naming takes the pictures the search shows: all of them
  await app.execute(`document.querySelector('.ow-input').focus()`)
  pressKey(window, 'ctrl+a')
  pressKey(window, 'BackSpace')
  await waitUntil(async () => (await shown()).names.length === 3)
  await waitUntil(() => app.execute(`return document.querySelector('.words-naming') !== null`))
  click(app, '.words-naming')
  await waitUntil(() => app.execute(`return document.querySelectorAll('.naming-row').length === 2`))
  const rows = await app.execute(
    `return [...document.querySelectorAll('.naming-row')].map((r) => r.querySelector('.naming-old').textContent + ' → ' + r.querySelector('.naming-new').textContent)`)
  assert.deepEqual(rows.sort(), ['IMG_4021.png → 我太难了.png', 'mmexport1699123456789.jpg → 好的收到.jpg'])
  await shot(app, 'words-naming')
  click(app, '.naming-actions button', '确认改名 2 张')
  await waitUntil(() => existsSync(join(folder, '我太难了.png')) && existsSync(join(folder, '好的收到.jpg')))
  assert.ok(!existsSync(join(folder, 'IMG_4021.png')))
  pressKey(window, 'ctrl+z')
  await waitUntil(() => existsSync(join(folder, 'IMG_4021.png')) && existsSync(join(folder, 'mmexport1699123456789.jpg')))
  assert.ok(!existsSync(join(folder, '我太难了.png')))
})
