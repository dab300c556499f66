// Dragging a picture out of the window to send it: the program it is dropped on gets the file
// itself (a GIF with its animation), from the grid and from the tagging card.
import assert from 'node:assert/strict'
import { mkdirSync } from 'node:fs'
import { join } from 'node:path'
import { after, before, test } from 'node:test'
import { fileURLToPath } from 'node:url'

import { App } from './lib/app.mjs'
import { movePointer, openDropTarget, primaryButton, windowGeometry } from './lib/desktop.mjs'
import { click, mainWindow, openView, shot, startWithFolder } from './lib/page.mjs'
import { drawGif, drawPicture } from './lib/pictures.mjs'
import { waitUntil } from './lib/wait.mjs'

// right of the application's 1200 px wide window
const chat = { x: 1260, y: 80, width: 300, height: 300 }
const pictures = { gif: '跳舞 & #2.gif', png: "it's 开心.png" }

let app
let folder
let window
let target

before(async () => {
  app = await App.start()
  folder = join(app.home, '表情 包')
  mkdirSync(folder)
  drawGif(join(folder, pictures.gif), '跳舞')
  drawPicture(join(folder, pictures.png), '开心', 0)
  await startWithFolder(app, folder)
  window = await mainWindow()
  target = await openDropTarget(chat)
})
after(async () => {
  await target?.close()
  await app?.quit()
})

/**
 * Drags what `css` matches in the page onto the other program's window; answers the URI it got.
 * With `shotName`, a screenshot is taken while the picture hangs over that window.
 */
async function dragOut(css, shotName = null) {
  const cell = await waitUntil(() =>
    app.execute(
      `const found = document.querySelector(arguments[0])
       if (!found || !found.complete && found.tagName === 'IMG') return null
       const r = found.getBoundingClientRect()
       return { x: r.x + r.width / 2, y: r.y + r.height / 2 }`,
      css,
    ),
  )
  const origin = windowGeometry(window)
  const start = { x: origin.x + cell.x, y: origin.y + cell.y }
  target.lines.length = 0
  movePointer(start.x, start.y)
  primaryButton(true)
  try {
    // a few small steps while the button is held: past the page's threshold, a drag
    for (let step = 1; step <= 6; step++) movePointer(start.x + 3 * step, start.y + 2 * step)
    // then over the other program, moving a little until its drop site sees the drag
    let wiggle = 0
    await waitUntil(() => {
      movePointer(chat.x + chat.width / 2 + (wiggle++ % 2), chat.y + chat.height / 2)
      return target.lines.includes('motion')
    })
    if (shotName) await shot(app, shotName)
  } finally {
    primaryButton(false)
  }
  const dropped = await waitUntil(() => target.lines.find((line) => line.startsWith('drop ')))
  return dropped.slice('drop '.length)
}

/**
 * What a drag out leaves in the page once the pointer comes back over its text: nothing selected
 * (the page must not take the moves for a button still held), and no press it still follows.
 */
async function pageAfterDrag(textCss) {
  const text = await app.execute(
    `const r = document.querySelector(arguments[0]).getBoundingClientRect()
     return { left: r.left + 2, right: r.right - 2, y: r.top + r.height / 2 }`,
    textCss,
  )
  const origin = windowGeometry(window)
  for (let x = text.left; x <= text.right; x += (text.right - text.left) / 8) movePointer(origin.x + x, origin.y + text.y)
  return app.execute(`return { selectedText: window.getSelection().toString() }`)
}

test('a GIF dragged out of the grid reaches the other program as the file itself', async () => {
  const uri = await dragOut(`.emoji-cell[title="${pictures.gif}"]`, 'drag-out-over-another-program')
  assert.equal(fileURLToPath(uri), join(folder, pictures.gif))
  assert.deepEqual(await pageAfterDrag('.gallery-hint'), { selectedText: '' })
  // the window works on as before: a click selects
  await click(app, `.emoji-cell[title="${pictures.png}"]`)
  await waitUntil(() =>
    app.execute(`return document.querySelector('.emoji-cell--selected')?.title === arguments[0]`, pictures.png),
  )
})

test("the tagging card's picture drags out the same way", async () => {
  await openView(app, '/tagging')
  const name = await waitUntil(() => app.execute(`return document.querySelector('.card-image')?.alt ?? null`))
  const uri = await dragOut('.card-image')
  assert.equal(fileURLToPath(uri), join(folder, name))
  assert.deepEqual(await pageAfterDrag('.card-hint'), { selectedText: '' })
})
