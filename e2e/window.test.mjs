import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'

import { App, START_PAGE } from './lib/app.mjs'
import { pressKey, xdotool } from './lib/fixtures.mjs'
import { TITLE, mainWindow as findMainWindow } from './lib/page.mjs'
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

test('the window can be resized below its starting size', async () => {
  const rect = await app.send('POST', '/window/rect', { width: 300, height: 200 })
  assert.deepEqual([rect.width, rect.height], [300, 200])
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
