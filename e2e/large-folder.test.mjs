// A folder of 10,000 real small pictures (PNG, JPEG, WebP, GIF) browsed page by page from the
// keyboard in the search view. Each page turn is timed from the key to the painted page with its
// pictures; the test fails only on a stall (a page that does not come), and reports the times.
import assert from 'node:assert/strict'
import { existsSync, linkSync, mkdirSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { after, before, test } from 'node:test'

import { App } from './lib/app.mjs'
import { pngPicture, pressKey, typeText } from './lib/fixtures.mjs'
import { clickFound, mainWindow, openView, searchBoxFocused, shot, startWithFolder } from './lib/page.mjs'
import { drawGif, drawPicture } from './lib/pictures.mjs'
import { waitUntil } from './lib/wait.mjs'

const COUNT = 10000
const PAGE_SIZE = 20
const PAGES = COUNT / PAGE_SIZE
// a page that has not come after this long is a stall, not a slow page
const STALL_MS = 10000

let app
let folder
let win
const turns = []

before(async () => {
  const began = Date.now()
  app = await App.start()
  folder = join(app.home, '一万张')
  const seeds = join(app.home, 'seeds')
  mkdirSync(folder)
  mkdirSync(seeds)
  // a few real pictures of each format, linked under 10,000 names
  const originals = []
  for (let i = 0; i < 3; i++) {
    for (const ext of ['jpg', 'webp']) {
      const file = join(seeds, `${i}.${ext}`)
      drawPicture(file, String(i), i, 48)
      originals.push(file)
    }
    const png = join(seeds, `${i}.png`)
    writeFileSync(png, pngPicture(32 + i, 32))
    originals.push(png)
  }
  // one animated GIF: drawing one takes ImageMagick over a second
  const gif = join(seeds, 'animated.gif')
  drawGif(gif, '动', 32)
  originals.push(gif)
  for (let i = 0; i < COUNT; i++) {
    const original = originals[i % originals.length]
    const tags = i % 4 === 0 ? `_taged_开心_n${i % 10}` : ''
    linkSync(original, join(folder, `图${String(i).padStart(5, '0')}${tags}.${original.split('.').pop()}`))
  }
  console.log(`# started the application and made the folder in ${Date.now() - began} ms`)
})
after(async () => {
  await app?.quit()
})

function pageShown() {
  return app.execute(`return {
    page: document.querySelector('.pagination-bar .ow-btn-wrapper--primary')?.textContent.trim() ?? null,
    last: [...document.querySelectorAll('.pagination-bar .ow-btn')].at(-2)?.textContent.trim() ?? null,
    cells: document.querySelectorAll('.emoji-cell').length,
    focus: document.activeElement?.textContent.trim() ?? null,
  }`)
}

/**
 * Arms a watch in the page for page `want`: it notes when the next key goes down and when the
 * page and its visible pictures have been painted (two frames after they are all there).
 */
function armWatch(want) {
  return app.execute(
    `const want = String(arguments[0])
     const stallMs = arguments[1]
     window.__turn = new Promise((done) => {
       let keyAt = null
       addEventListener('keydown', () => { keyAt ??= performance.now() }, { capture: true, once: true })
       const give = setTimeout(() => done({ stalled: true, page: current(), broken: broken().length }), stallMs)
       function current() {
         return document.querySelector('.pagination-bar .ow-btn-wrapper--primary')?.textContent.trim() ?? null
       }
       function visible() {
         return [...document.querySelectorAll('.emoji-cell img')].filter((img) => {
           const box = img.getBoundingClientRect()
           return box.bottom > 0 && box.top < innerHeight
         })
       }
       function broken() {
         return visible().filter((img) => img.complete && img.naturalWidth === 0)
       }
       function look() {
         const pictures = visible()
         if (current() === want && pictures.length > 0 && pictures.every((img) => img.complete && img.naturalWidth > 0)) {
           requestAnimationFrame(() => requestAnimationFrame(() => {
             clearTimeout(give)
             done({ stalled: false, keyAt, paintedAt: performance.now(), wall: Date.now(), pictures: pictures.length })
           }))
         } else {
           requestAnimationFrame(look)
         }
       }
       look()
     })
     return true`,
    want,
    STALL_MS,
  )
}

/** Presses `key` in the window and answers how long page `want` took to be painted. */
async function turn(key, want) {
  await armWatch(want)
  const sent = Date.now()
  pressKey(win, key)
  const seen = await app.evaluate('return await window.__turn')
  assert.equal(seen.stalled, false, `page ${want} did not come within ${STALL_MS} ms: ${JSON.stringify(seen)}`)
  const timing = { page: want, keyToPaint: seen.wall - sent, inPage: Math.round(seen.paintedAt - seen.keyAt) }
  turns.push(timing)
  return timing
}

function summary(times) {
  const sorted = [...times].sort((a, b) => a - b)
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]
  return `median ${at(0.5)} ms, 90th ${at(0.9)} ms, max ${sorted.at(-1)} ms over ${sorted.length} turns`
}

test('10,000 pictures reach the search view as 500 pages', async (t) => {
  const started = Date.now()
  await startWithFolder(app, folder)
  const first = await waitUntil(
    async () => {
      const shown = await pageShown()
      return shown.cells === PAGE_SIZE && shown
    },
    { timeout: 60000 },
  )
  t.diagnostic(`start with a saved folder of ${COUNT} pictures to the first page: ${Date.now() - started} ms`)
  assert.equal(first.page, '1')
  assert.equal(first.last, String(PAGES))
  win = await mainWindow()
})

test('the next-page button keeps the focus and Space turns page after page without a stall', async (t) => {
  // the search box takes the focus shortly after entry; the user then goes to the page bar
  await waitUntil(() => searchBoxFocused(app))
  await clickFound(app, `return document.querySelector('.pagination-bar .ow-btn-wrapper:last-child button')`)
  await waitUntil(async () => (await pageShown()).page === '2')
  assert.equal((await pageShown()).focus, '下一页 →')

  for (let page = 3; page <= 42; page++) {
    await turn('space', String(page))
    const shown = await pageShown()
    assert.equal(shown.cells, PAGE_SIZE)
    assert.equal(shown.focus, '下一页 →', `the focus stays on the button at page ${page}`)
  }
  await shot(app, 'large-folder-page-42')
  t.diagnostic(`next page, key to painted page: ${summary(turns.map((x) => x.keyToPaint))}`)
  t.diagnostic(`next page, in the page from keydown: ${summary(turns.map((x) => x.inPage))}`)
})

test('from the last page the previous-page button turns back from the keyboard', async (t) => {
  await clickFound(
    app,
    `return [...document.querySelectorAll('.pagination-bar .ow-btn')].find((b) => b.textContent.trim() === arguments[0])`,
    String(PAGES),
  )
  await waitUntil(async () => (await pageShown()).page === String(PAGES))
  await clickFound(app, `return document.querySelector('.pagination-bar .ow-btn-wrapper:first-child button')`)
  await waitUntil(async () => (await pageShown()).page === String(PAGES - 1))
  assert.equal((await pageShown()).focus, '← 上一页')

  const back = turns.length
  for (let page = PAGES - 2; page >= PAGES - 11; page--) await turn('space', String(page))
  t.diagnostic(`previous page, key to painted page: ${summary(turns.slice(back).map((x) => x.keyToPaint))}`)
})

test('a pinyin search over the 10,000 pictures answers without a stall', async (t) => {
  await clickFound(app, `return document.querySelector('.gallery-head .ow-input')`)
  await waitUntil(() => searchBoxFocused(app))
  const typed = Date.now()
  typeText(win, 'kaixin') // 开心, the tag of every fourth picture
  const shown = await waitUntil(
    () =>
      app.execute(`return document.querySelector('.result-line')?.textContent === '找到 2500 个结果'
        && document.querySelectorAll('.emoji-cell').length === 20
        && document.querySelector('.pagination-bar .ow-btn-wrapper--primary')?.textContent.trim() === '1'
        && [...document.querySelectorAll('.pagination-bar .ow-btn')].at(-2)?.textContent.trim()`),
    { timeout: STALL_MS },
  )
  t.diagnostic(`pinyin search typed to the results shown: ${Date.now() - typed} ms (typing included)`)
  assert.equal(shown, String(2500 / PAGE_SIZE))
  assert.ok(
    await app.execute(`return [...document.querySelectorAll('.emoji-cell')].every((c) => c.title.includes('_taged_开心'))`),
  )
})

test('the tagging view steps through the 10,000 pictures and tags one without a stall', async (t) => {
  await openView(app, '/tagging')
  const card = () =>
    app.execute(`const image = document.querySelector('.card-image')
      return { counter: document.querySelector('.card-counter')?.textContent ?? null, name: image?.alt ?? null,
               painted: !!image && image.complete && image.naturalWidth > 0,
               focus: document.activeElement?.className ?? null }`)
  await waitUntil(async () => (await card()).counter === `1 / ${COUNT * 0.75}`, { timeout: STALL_MS })
  const steps = []
  for (let at = 2; at <= 21; at++) {
    const sent = Date.now()
    pressKey(win, 'Down')
    await waitUntil(async () => {
      const shown = await card()
      return shown.counter === `${at} / ${COUNT * 0.75}` && shown.painted
    }, { timeout: STALL_MS, interval: 20 })
    steps.push(Date.now() - sent)
  }
  t.diagnostic(`next picture, key to loaded picture (polled): ${summary(steps)}`)

  const { name } = await card()
  pressKey(win, 'e')
  await waitUntil(async () => (await card()).focus.includes('tag-input-custom'))
  typeText(win, 'big')
  await waitUntil(() => app.execute(`return document.querySelector('.tag-input-custom')?.value === 'big'`))
  pressKey(win, 'Return')
  await waitUntil(() => app.execute(`return document.querySelectorAll('.tag-input-pill').length === 1`))
  const saved = Date.now()
  pressKey(win, 'Return')
  const after = await waitUntil(async () => {
    const shown = await card()
    return shown.counter === `21 / ${COUNT * 0.75 - 1}` && shown.painted && shown
  }, { timeout: STALL_MS, interval: 20 })
  t.diagnostic(`save and next picture: ${Date.now() - saved} ms`)
  assert.notEqual(after.name, name)
  assert.ok(existsSync(join(folder, name.replace(/\.(\w+)$/, '_taged_big.$1'))))
})
