// The recently sent row: while the search box is empty, the pictures copied last, newest first,
// above the grid. A click selects, a double-click copies; renames made in the tagging view follow
// the picture, a deleted picture drops out.
import assert from 'node:assert/strict'
import { mkdirSync, readFileSync, unlinkSync } from 'node:fs'
import { join } from 'node:path'
import { after, before, test } from 'node:test'

import { App } from './lib/app.mjs'
import { clipboardBytes, clipboardFileUrl, movePointer, windowGeometry } from './lib/desktop.mjs'
import { pressKey, typeText, xdotool } from './lib/fixtures.mjs'
import { click, clickFound, mainWindow, openView, shot, startWithFolder } from './lib/page.mjs'
import { drawGif, drawPicture } from './lib/pictures.mjs'
import { waitUntil } from './lib/wait.mjs'

let app
let folder
let window

const names = ['猫 #1.png', '狗.png', '鸭 & 鹅.gif', '鱼.webp', '鸟.jpg']

before(async () => {
  app = await App.start()
  folder = join(app.home, '表情 包')
  mkdirSync(folder)
  for (const [i, name] of names.entries()) {
    if (name.endsWith('.gif')) drawGif(join(folder, name), name[0])
    else drawPicture(join(folder, name), name[0], i)
  }
  await startWithFolder(app, folder)
  window = await mainWindow()
})
after(async () => {
  await app?.quit()
})

/** The row as the user sees it: the pictures' names in order, and the one selected. */
function row() {
  return app.execute(`return {
    shown: [...document.querySelectorAll('.recent-item')].map((item) => item.title),
    selected: document.querySelector('.recent-item--selected')?.title ?? null,
  }`)
}

async function waitForRow(shown) {
  try {
    await waitUntil(async () => JSON.stringify((await row()).shown) === JSON.stringify(shown))
  } catch {
    assert.deepEqual((await row()).shown, shown)
  }
}

const recentFile = () => JSON.parse(readFileSync(join(app.home, 'data/com.nuonuo.app/recent.json'), 'utf8'))

/** Waits until the copy's message has gone, so it covers nothing the next step clicks. */
function copyMessageGone() {
  return waitUntil(() => app.execute(`return document.querySelector('.copy-overlay') === null`))
}

/** The picture the clipboard holds, by the file its HTML shows. */
function clipboardPicture() {
  return clipboardBytes('text/html').toString('utf8')
}
const htmlOf = (name) => `<img src="${clipboardFileUrl(join(folder, name))}">`

async function copyFromGrid(name) {
  await click(app, `.emoji-cell[title="${name}"]`)
  await waitUntil(() => app.execute(`return document.querySelector('.emoji-cell--selected')?.title === arguments[0]`, name))
  pressKey(window, 'ctrl+c')
  await waitUntil(() => clipboardPicture() === htmlOf(name))
  await copyMessageGone()
}

test('copied pictures line up newest first, each once, while the search box is empty', async () => {
  assert.deepEqual((await row()).shown, []) // nothing sent yet: no row
  for (const name of [names[0], names[1], names[2], names[0]]) await copyFromGrid(name)
  await waitForRow([names[0], names[2], names[1]])
  assert.deepEqual(recentFile(), { recent: [names[0], names[2], names[1]].map((name) => join(folder, name)) })
  await shot(app, 'recently-sent-row')

  // a search hides the row; an empty box brings it back
  await app.execute(`document.querySelector('.gallery-head .ow-input').focus()`)
  typeText(window, 'zz')
  await waitForRow([])
  pressKey(window, 'ctrl+a')
  pressKey(window, 'BackSpace')
  await waitForRow([names[0], names[2], names[1]])
})

test('a click in the row selects, Ctrl+C copies the selection, a double-click copies', async () => {
  const picked = (await row()).shown[1]
  await clickFound(app, `return [...document.querySelectorAll('.recent-item')].find((item) => item.title === arguments[0]) ?? null`, picked)
  await waitUntil(async () => (await row()).selected === picked)
  assert.equal(await app.execute(`return document.querySelector('.emoji-cell--selected')`), null)
  pressKey(window, 'ctrl+c')
  await waitUntil(() => clipboardPicture() === htmlOf(picked))
  await copyMessageGone()
  await waitUntil(async () => (await row()).shown[0] === picked)

  // a double-click on the last one copies it and brings it to the front
  const { shown } = await row()
  const last = shown.at(-1)
  const at = await app.execute(
    `const r = [...document.querySelectorAll('.recent-item')].find((item) => item.title === arguments[0]).getBoundingClientRect()
     return { x: r.x + r.width / 2, y: r.y + r.height / 2 }`,
    last,
  )
  const origin = windowGeometry(window)
  movePointer(origin.x + at.x, origin.y + at.y)
  xdotool('click', '--repeat', '2', '--delay', '80', '1')
  await waitUntil(() => clipboardPicture() === htmlOf(last))
  await copyMessageGone()
  await waitForRow([last, ...shown.filter((name) => name !== last)])
})

test('a rename in the tagging view follows the picture in its place; a deleted one drops out', async () => {
  const before = (await row()).shown
  const renamed = before[1]
  await openView(app, '/tagging')
  // the untagged pictures' card, moved on to the one to rename
  for (let i = 0; i < names.length; i++) {
    const name = await app.execute(`return document.querySelector('.card-image')?.alt ?? null`)
    if (name === renamed) break
    pressKey(window, 'Down')
    await waitUntil(async () => (await app.execute(`return document.querySelector('.card-image')?.alt ?? null`)) !== name)
  }
  assert.equal(await app.execute(`return document.querySelector('.card-image').alt`), renamed)
  pressKey(window, 'e')
  await waitUntil(() => app.execute(`return document.activeElement?.className.includes('tag-input-custom') ?? false`))
  typeText(window, 'wow')
  pressKey(window, 'Return')
  await waitUntil(() => app.execute(`return document.querySelectorAll('.tag-input-pill').length === 1`))
  await app.execute(`document.activeElement.blur()`)
  pressKey(window, 'Return')
  const newName = renamed.replace(/(\.\w+)$/, '_taged_wow$1')
  await waitUntil(() => recentFile().recent.includes(join(folder, newName)))

  await openView(app, '/gallery')
  const expected = before.map((name) => (name === renamed ? newName : name))
  await waitForRow(expected)

  unlinkSync(join(folder, expected[0]))
  await openView(app, '/tags')
  await openView(app, '/gallery')
  await waitForRow(expected.slice(1))
})
