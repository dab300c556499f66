import assert from 'node:assert/strict'
import { linkSync, mkdirSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { after, before, test } from 'node:test'

import { App, START_PAGE } from './lib/app.mjs'
import { pngPicture, pressKey, xdotool } from './lib/fixtures.mjs'
import { TITLE, click, mainWindow as findMainWindow, openView, startWithFolder } from './lib/page.mjs'
import { waitUntil } from './lib/wait.mjs'

let app

before(async () => {
  app = await App.start()
})
after(async () => {
  await app?.quit()
})

test('the main window opens at 1200 x 800 with the product title', async () => {
  const rect = await app.send('GET', '/window/rect')
  assert.equal(rect.width, 1200)
  assert.equal(rect.height, 800)
  assert.equal(await app.send('GET', '/title'), TITLE)
})

test('the start page and a reload on a client-side route both serve the page', async () => {
  for (const url of [START_PAGE, 'app://localhost/tags', 'app://localhost/assets/missing-1234.js']) {
    await app.navigate(url)
    await app.refresh()
    const page = await app.execute(
      'return { title: document.title, app: !!document.getElementById("app"), href: location.href }',
    )
    assert.deepEqual(page, { title: TITLE, app: true, href: url }, url)
  }
})

test('the page has its script and style sheet, served with their content types', async () => {
  await app.navigate(START_PAGE)
  const served = await app.evaluate(`
    const urls = [...document.querySelectorAll('script[src], link[rel=stylesheet]')]
      .map((e) => e.src || e.href)
    const types = []
    for (const url of ['/', ...urls]) {
      const r = await fetch(url)
      types.push([new URL(url, location.href).pathname.replace(/-[^.]+/, ''), r.status, r.headers.get('content-type')])
    }
    return types`)
  assert.deepEqual(served, [
    ['/', 200, 'text/html; charset=utf-8'],
    ['/assets/index.js', 200, 'text/javascript; charset=utf-8'],
    ['/assets/index.css', 200, 'text/css; charset=utf-8'],
  ])
})

// the smallest page the layout holds at, as both hosts set it
const MINIMUM = [1024, 640]

test('the window can be made smaller than its starting size down to its minimum, no further', async () => {
  for (const [asked, got] of [
    [[1100, 700], [1100, 700]],
    [[300, 200], MINIMUM],
    [[800, 600], MINIMUM],
    [[2000, 500], [2000, MINIMUM[1]]],
  ]) {
    const rect = await app.send('POST', '/window/rect', { width: asked[0], height: asked[1] })
    assert.deepEqual([rect.width, rect.height], got, `${asked}`)
    assert.deepEqual(await app.execute('return [innerWidth, innerHeight]'), got, `${asked}`)
  }
  await app.send('POST', '/window/rect', { width: 1200, height: 800 })
})

test('at the minimum size the search view holds: one line of page buttons with four-digit pages, a whole page of pictures clear of them; the grid never scrolls under the bar', async () => {
  // 1005 pages: the page list of page 1002 has two gaps and four-digit numbers
  const folder = join(app.home, '表情包')
  mkdirSync(folder)
  writeFileSync(join(folder, 'p00000.png'), pngPicture(40, 30))
  for (let i = 1; i < 20100; i++) linkSync(join(folder, 'p00000.png'), join(folder, `p${String(i).padStart(5, '0')}.png`))
  await startWithFolder(app, folder)
  await app.send('POST', '/window/rect', { width: 300, height: 200 })
  await click(app, '.pagination-bar .ow-btn', '1005')
  await click(app, '.pagination-bar .ow-btn', '1002')
  await waitUntil(() =>
    app.execute(`return document.querySelector('.pagination-bar .ow-btn-wrapper--primary')?.textContent.trim() === '1002'`),
  )
  // the reading of 20,100 pictures shows its progress line meanwhile: the layout holds with it too
  await waitUntil(() => app.execute(`return document.querySelector('.words-progress') !== null`), { timeout: 30000 })
  const layout = await app.execute(`
    const box = (e) => e.getBoundingClientRect()
    const buttons = [...document.querySelectorAll('.pagination-bar .ow-btn-wrapper')]
    const hint = document.querySelector('.gallery-hint')
    const bar = box(document.querySelector('.pagination-row'))
    return {
      texts: buttons.map((b) => b.textContent.trim()),
      tops: [...new Set(buttons.map((b) => Math.round(box(b).top)))].length,
      heights: [...new Set(buttons.map((b) => Math.round(box(b).height)))].length,
      hintLines: Math.round(box(hint).height / parseFloat(getComputedStyle(hint).lineHeight)),
      cells: document.querySelectorAll('.emoji-cell').length,
      cellsUnderTheBar: [...document.querySelectorAll('.emoji-cell')].filter((c) => box(c).bottom > bar.top).length,
      overflow: [document.documentElement.scrollWidth - innerWidth, document.documentElement.scrollHeight - innerHeight],
    }`)
  assert.deepEqual(layout, {
    texts: ['← 上一页', '1', '...', '1001', '1002', '1003', '...', '1005', '下一页 →'],
    tops: 1,
    heights: 1,
    hintLines: 1,
    cells: 20,
    cellsUnderTheBar: 0,
    overflow: [0, 0],
  })
  // wide and short: the cells are larger than the height left, and they scroll above the bar
  await app.send('POST', '/window/rect', { width: 1600, height: MINIMUM[1] })
  const scrolled = await app.execute(`
    const scroller = document.querySelector('.gallery-scroll')
    const barTop = document.querySelector('.pagination-row').getBoundingClientRect().top
    const overflows = scroller.scrollHeight > scroller.clientHeight
    scroller.scrollTop = scroller.scrollHeight
    const last = [...document.querySelectorAll('.emoji-cell')].at(-1).getBoundingClientRect()
    return { overflows, viewEndsAboveTheBar: scroller.getBoundingClientRect().bottom <= barTop, lastCellClear: last.bottom <= barTop }`)
  assert.deepEqual(scrolled, { overflows: true, viewEndsAboveTheBar: true, lastCellClear: true })
  // and no other view is wider than the window
  for (const view of ['/tagging', '/tags']) {
    await openView(app, view)
    assert.equal(await app.execute('return document.documentElement.scrollWidth - innerWidth'), 0, view)
  }
  await app.send('POST', '/window/rect', { width: 1200, height: 800 })
})

test('zoom keys and Ctrl+wheel reach the page but do not zoom it', async () => {
  await app.navigate(START_PAGE)
  await app.execute(`
    window.__input = { keys: 0, wheels: 0 }
    addEventListener('keydown', (e) => { if (e.ctrlKey) window.__input.keys++ }, true)
    addEventListener('wheel', (e) => { if (e.ctrlKey) window.__input.wheels++ }, true)`)
  const view = () => app.execute('return [innerWidth, innerHeight, devicePixelRatio]')
  const before = await view()
  const mainWindow = await findMainWindow()
  xdotool('mousemove', '--window', mainWindow, '600', '400')
  for (const key of ['ctrl+plus', 'ctrl+equal', 'ctrl+minus', 'ctrl+0']) pressKey(mainWindow, key)
  xdotool('keydown', 'ctrl')
  for (const button of ['4', '4', '5']) xdotool('click', button)
  xdotool('keyup', 'ctrl')
  const input = await waitUntil(async () => {
    const seen = await app.execute('return window.__input')
    return seen.keys >= 4 && seen.wheels >= 3 && seen
  })
  assert.ok(input)
  assert.deepEqual(await view(), before)
})
