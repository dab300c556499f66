// The live folder: pictures that another program adds, removes and renames show in the open
// search view without leaving it, the page and the selected picture staying; a copy of 5,000
// pictures lands while the page keeps answering; the application's own save and trash count once;
// a picture still being written when it shows, and one saved over, are drawn as they end up.
// Times are reported, not judged: the test fails only when a change never shows.
import assert from 'node:assert/strict'
import { execFileSync, spawn } from 'node:child_process'
import { appendFileSync, existsSync, mkdirSync, readFileSync, readdirSync, renameSync, unlinkSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { after, before, test } from 'node:test'

import { App } from './lib/app.mjs'
import { pngPicture, pressKey, typeText } from './lib/fixtures.mjs'
import { click, folderEvents, gridShown, mainWindow, noteFolderEvents, openView, shot, startWithFolder } from './lib/page.mjs'
import { drawPicture } from './lib/pictures.mjs'
import { waitUntil } from './lib/wait.mjs'

const BURST = 5000

let app
let folder
let win

const name = (i) => `图${String(i).padStart(2, '0')}.png`

before(async () => {
  app = await App.start()
  folder = join(app.home, '表情包')
  mkdirSync(folder)
  for (let i = 0; i < 25; i++) drawPicture(join(folder, name(i)), String(i), i, 96)
  await startWithFolder(app, folder)
  win = await mainWindow()
  await waitUntil(async () => (await gridShown(app)).cells.length === 20)
  await noteFolderEvents(app)
})
after(async () => {
  await app?.quit()
})

// Every picture the listing holds, as the result line of a search that all names match counts them.
async function listed() {
  await click(app, '.gallery-head .ow-input')
  pressKey(win, 'ctrl+a')
  typeText(win, '.')
  const line = await waitUntil(() => app.execute(`return document.querySelector('.result-line')?.textContent ?? null`))
  pressKey(win, 'BackSpace')
  await waitUntil(() => app.execute(`return document.querySelector('.result-line') === null`))
  return Number(line.match(/\d+/)[0])
}

test('pictures another program adds, removes and renames show on the open page; the page and the selection stay', async (t) => {
  // the grid keeps the order the system listed the folder in
  const firstPage = (await gridShown(app)).cells
  await click(app, '.pagination-bar .ow-btn', '2')
  const secondPage = (await waitUntil(async () => {
    const grid = await gridShown(app)
    return grid.page === '2' && grid
  })).cells
  assert.equal(secondPage.length, 5)
  const [, selected, renamed, ...rest] = secondPage
  await click(app, `.emoji-cell[title="${selected}"]`)
  await waitUntil(async () => (await gridShown(app)).selected === selected)

  drawPicture(join(app.home, '新来的.png'), '新', 5, 96)
  const changed = Date.now()
  renameSync(join(app.home, '新来的.png'), join(folder, '新来的.png'))
  unlinkSync(join(folder, firstPage[0]))
  const newName = renamed.replace('.png', '_taged_改名.png')
  renameSync(join(folder, renamed), join(folder, newName))
  // one picture of page 1 gone: the first of page 2 moves up; the new one comes last
  const want = [selected, newName, ...rest, '新来的.png']
  const shown = await waitUntil(async () => {
    const grid = await gridShown(app)
    return JSON.stringify(grid.cells) === JSON.stringify(want) && grid
  })
  t.diagnostic(`changes made to shown in the grid: ${Date.now() - changed} ms`)
  assert.equal(shown.page, '2')
  assert.equal(shown.selected, selected)
  await shot(app, 'live-folder-changes')

  // the selected picture itself goes: the one after it takes its place, as after a delete
  unlinkSync(join(folder, selected))
  await waitUntil(async () => (await gridShown(app)).selected === newName)
  assert.equal((await gridShown(app)).page, '2')
  assert.equal(await listed(), 24)
})

test("the application's own save and delete count once, whenever their changes come back", async () => {
  // Delete in the search view: gone from the grid once its own change has come back too
  const before = await listed()
  const [trashed] = (await gridShown(app)).cells
  await click(app, `.emoji-cell[title="${trashed}"]`)
  await waitUntil(async () => (await gridShown(app)).selected === trashed)
  const seen = (await folderEvents(app)).length
  pressKey(win, 'Delete')
  await waitUntil(async () => (await folderEvents(app)).slice(seen).some((e) => e.removed.some((p) => p.endsWith(`/${trashed}`))))
  assert.ok(!existsSync(join(folder, trashed)))
  assert.equal(await listed(), before - 1)

  // a save on the tagging card renames the picture: the counts stay once the rename comes back
  await openView(app, '/tagging')
  const counts = () => app.execute(`return [...document.querySelectorAll('.tagging-categories .ow-btn')].map((b) => b.textContent.trim())`)
  await waitUntil(async () => (await counts())[0] === `全部 (${before - 1})`)
  const shownCard = await waitUntil(() => app.execute(`return document.querySelector('.card-image')?.alt ?? null`))
  await waitUntil(() => app.execute('return document.hasFocus()'))
  const saving = (await folderEvents(app)).length
  pressKey(win, 'e')
  await waitUntil(() => app.execute(`return document.activeElement?.className.includes('tag-input-custom')`))
  typeText(win, 'live')
  pressKey(win, 'Return')
  await waitUntil(() => app.execute(`return document.querySelectorAll('.tag-input-pill').length === 1`))
  pressKey(win, 'Return')
  const saved = shownCard.replace('.png', '_taged_live.png')
  await waitUntil(() => existsSync(join(folder, saved)))
  await waitUntil(async () => (await folderEvents(app)).slice(saving).some((e) => e.renamed.some(([, to]) => to.endsWith(saved))))
  assert.deepEqual((await counts()).slice(0, 2), [`全部 (${before - 1})`, '已打标签 (2)'])
  await openView(app, '/gallery')
  assert.equal(await listed(), readdirSync(folder).length)
})

test('a picture shown while still being written, and one saved over with another, are drawn as they end up', async (t) => {
  // small enough to be shown itself, not through a thumbnail; noisy, so that half of it is half
  const drawn = (width, height, seed) => {
    const file = join(app.home, 'drawn.png')
    execFileSync('convert', ['-seed', String(seed), '-size', `${width}x${height}`, 'plasma:fractal', `PNG:${file}`])
    return readFileSync(file)
  }
  const slow = drawn(300, 200, 1)
  const over = drawn(300, 200, 2)
  const other = drawn(180, 120, 3)
  const cell = (file) => `document.querySelector('.emoji-cell[title="${file}"] img')`
  const picture = (file) => app.execute(`const img = ${cell(file)}
    return img && { src: img.src, complete: img.complete, width: img.naturalWidth, height: img.naturalHeight }`)
  writeFileSync(join(folder, 'zz-over.png'), over)
  await click(app, '.gallery-head .ow-input')
  pressKey(win, 'ctrl+a')
  typeText(win, 'zz-')
  await waitUntil(async () => (await picture('zz-over.png'))?.width === 300)

  // written in two halves with a pause: shown after the first (cut), drawn whole after the second
  const seen = (await folderEvents(app)).length
  writeFileSync(join(folder, 'zz-slow.png'), slow.subarray(0, slow.length >> 1))
  const half = await waitUntil(async () => {
    const shown = await picture('zz-slow.png')
    return shown?.complete && shown
  })
  await new Promise((done) => setTimeout(done, 600))
  const written = Date.now()
  appendFileSync(join(folder, 'zz-slow.png'), slow.subarray(slow.length >> 1))
  const whole = await waitUntil(async () => {
    const shown = await picture('zz-slow.png')
    return shown.src !== half.src && shown.complete && shown.width === 300 && shown
  })
  t.diagnostic(`second half written to the picture drawn whole: ${Date.now() - written} ms ` +
    `(after the first half it was ${half.width} x ${half.height})`)
  // what that address answers is the whole file
  assert.equal(await app.evaluate('return (await (await fetch(args[0])).arrayBuffer()).byteLength', whole.src), slow.length)
  assert.ok((await folderEvents(app)).slice(seen).every((e) => !e.rescan))

  // saved over in place with another picture of another size: redrawn at its size
  const saved = Date.now()
  writeFileSync(join(folder, 'zz-over.png'), other)
  await waitUntil(async () => {
    const shown = await picture('zz-over.png')
    return shown.complete && shown.width === 180 && shown.height === 120
  })
  t.diagnostic(`picture saved over to redrawn: ${Date.now() - saved} ms`)
  await shot(app, 'live-folder-written')
  await click(app, '.gallery-head .ow-input')
  pressKey(win, 'ctrl+a')
  pressKey(win, 'BackSpace')
  await waitUntil(() => app.execute(`return document.querySelector('.result-line') === null`))
})

test('a copy of 5,000 pictures lands in a few events while the page keeps answering', async (t) => {
  await waitUntil(async () => (await gridShown(app)).cells.length > 0)
  const source = join(app.home, 'copied')
  mkdirSync(source)
  const bytes = pngPicture(24, 24)
  for (let i = 0; i < BURST; i++) writeFileSync(join(source, `复制 ${String(i).padStart(4, '0')}.png`), bytes)
  const before = readdirSync(folder).length
  const seen = (await folderEvents(app)).length
  // the longest time between two frames of the page while the copy lands
  await app.execute(`window.__frames = { last: performance.now(), longest: 0, running: true }
    const tick = (now) => {
      const frames = window.__frames
      frames.longest = Math.max(frames.longest, now - frames.last)
      frames.last = now
      if (frames.running) requestAnimationFrame(tick)
    }
    requestAnimationFrame(tick)
    return true`)
  await click(app, '.emoji-cell')
  const selectedBefore = (await gridShown(app)).selected

  const started = Date.now()
  const copy = spawn('sh', ['-c', 'cp "$1"/* "$2"/', 'sh', source, folder], { stdio: 'ignore' })
  const copied = new Promise((done) => copy.on('exit', done))
  // commands answered and keys taken while the events land
  const roundTrips = []
  let moved = false
  while ((await folderEvents(app)).slice(seen).reduce((n, e) => n + e.added, 0) < BURST) {
    const asked = Date.now()
    const answer = await app.invoke('get_app_version')
    assert.ok(answer.ok, answer.error)
    roundTrips.push(Date.now() - asked)
    if (!moved) {
      pressKey(win, 'Right')
      moved = true
    }
    if (Date.now() - started > 60000) assert.fail('the copy did not arrive within a minute')
  }
  assert.equal(await copied, 0)
  const arrived = Date.now() - started
  const last = String(Math.ceil((before + BURST) / 20))
  await waitUntil(async () => (await gridShown(app)).last === last)
  const shown = await gridShown(app)
  assert.notEqual(shown.selected, selectedBefore, 'the key press during the copy was answered')
  assert.equal(shown.page, '1')
  assert.equal(await listed(), before + BURST)

  const events = (await folderEvents(app)).slice(seen)
  const frames = await app.execute('window.__frames.running = false; return window.__frames.longest')
  assert.ok(events.every((e) => e.added <= 1000 && !e.rescan), JSON.stringify(events.map((e) => e.added)))
  const gaps = events.slice(1).map((e, i) => Math.round(e.at - events[i].at))
  roundTrips.sort((a, b) => a - b)
  t.diagnostic(`${BURST} pictures: copy started to the last event ${arrived} ms, in ${events.length} events ` +
    `(${events.map((e) => e.added).join(', ')} pictures, ${gaps.join(', ')} ms apart)`)
  t.diagnostic(`while they landed: longest frame ${Math.round(frames)} ms; command round trips median ` +
    `${roundTrips[Math.floor(roundTrips.length / 2)]} ms, max ${roundTrips.at(-1)} ms over ${roundTrips.length}`)
  await shot(app, 'live-folder-burst')
})
