// Finding and sending without leaving the keyboard: Ctrl+Alt+M from another program brings the
// window with its search ready, Ctrl+Enter copies the selected picture and gets out of the way.
import assert from 'node:assert/strict'
import { mkdirSync } from 'node:fs'
import { join } from 'node:path'
import { isDeepStrictEqual } from 'node:util'
import { after, before, test } from 'node:test'

import { App } from './lib/app.mjs'
import {
  activeWindow,
  clipboardBytes,
  clipboardFileUrl,
  clipboardTargets,
  isMinimized,
  openFocusHolder,
  pressGlobally,
  startWindowManager,
} from './lib/desktop.mjs'
import { pressKey, typeText } from './lib/fixtures.mjs'
import { click, mainWindow, openView, shot, startWithFolder } from './lib/page.mjs'
import { drawGif, drawPicture, pngSize } from './lib/pictures.mjs'
import { waitUntil } from './lib/wait.mjs'

let stopWindowManager
let app
let folder
let window

const pictures = { png: "it's 开心 #1.png", gif: '跳舞 & #2.gif' }

function searchBox() {
  return app.execute(`
    const box = document.querySelector('.ow-input')
    return {
      path: location.pathname,
      value: box.value,
      focused: document.activeElement === box,
      selected: [box.selectionStart, box.selectionEnd],
    }`)
}

async function waitForSelectedSearch(value) {
  const want = { path: '/gallery', value, focused: true, selected: [0, value.length] }
  // the driver answers the object's keys in its own order, so compare by value, not by text
  try {
    await waitUntil(async () => isDeepStrictEqual(await searchBox(), want))
  } catch {
    assert.deepEqual(await searchBox(), want)
  }
}

before(async () => {
  stopWindowManager = await startWindowManager()
  app = await App.start()
  folder = join(app.home, '表情 包')
  mkdirSync(folder)
  drawPicture(join(folder, pictures.png), '开心', 0)
  drawPicture(join(folder, '难过.webp'), '难过', 1)
  drawGif(join(folder, pictures.gif), '跳舞')
  await startWithFolder(app, folder)
  window = await mainWindow()
})
after(async () => {
  await app?.quit()
  await stopWindowManager?.()
})

test('Ctrl+Alt+M in another program brings the window, in the search view with its text selected', async () => {
  await app.execute(`document.querySelector('.ow-input').focus()`)
  typeText(window, 'abc')
  await waitUntil(() => app.execute(`return document.querySelector('.ow-input').value === 'abc'`))
  await openView(app, '/tags')
  const holder = await openFocusHolder('focus-holder')
  try {
    pressGlobally('ctrl+alt+m')
    await waitUntil(() => activeWindow() === window)
    await waitForSelectedSearch('abc')
    await shot(app, 'search-shortcut')
    // typing starts a new search
    typeText(window, 'x')
    await waitUntil(() => app.execute(`return document.querySelector('.ow-input').value === 'x'`))
  } finally {
    holder.close()
  }
})

test('Ctrl+Enter copies the selected picture, HTML with it, and minimises; Ctrl+Alt+M restores', async () => {
  const routes = [
    { name: pictures.png, targets: ['image/png', 'image/bmp', 'text/html'] },
    { name: pictures.gif, targets: ['text/uri-list', 'x-special/gnome-copied-files', 'text/html'] },
  ]
  for (const route of routes) {
    // all pictures again, from the keyboard
    pressKey(window, 'ctrl+a')
    pressKey(window, 'BackSpace')
    await waitUntil(() => app.execute(`return document.querySelectorAll('.emoji-cell').length === 3`))
    // the last copy's confirmation covers the grid until it fades, for a user's click as well
    await waitUntil(() => app.execute(`return document.querySelector('.copy-overlay') === null`))
    await click(app, `.emoji-cell[title="${route.name}"]`)
    await waitUntil(() =>
      app.execute(`return document.querySelector('.emoji-cell--selected')?.title === arguments[0]`, route.name),
    )
    const holder = await openFocusHolder('chat')
    pressGlobally('ctrl+alt+m')
    await waitUntil(() => activeWindow() === window)
    await waitForSelectedSearch('')

    pressKey(window, 'ctrl+Return')
    await waitUntil(() => isMinimized(window))
    const targets = clipboardTargets()
    const order = route.targets.map((target) => targets.indexOf(target))
    assert.ok(order.every((at, i) => at >= 0 && (i === 0 || at > order[i - 1])), `${route.name}: ${targets}`)
    const path = join(folder, route.name)
    assert.equal(clipboardBytes('text/html').toString('utf8'), `<img src="${clipboardFileUrl(path)}">`)
    if (route.name === pictures.png) assert.deepEqual(pngSize(clipboardBytes('image/png')), [160, 160])
    else assert.equal(decodeURIComponent(clipboardBytes('text/uri-list').toString('utf8').trim()), `file://${path}`)
    assert.equal(await app.execute(`return document.querySelector('.modal-backdrop') === null`), true)

    // and back from the chat, minimised as it is
    pressGlobally('ctrl+alt+m')
    await waitUntil(() => !isMinimized(window) && activeWindow() === window)
    await waitForSelectedSearch('')
    holder.close()
  }
})
