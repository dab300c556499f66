// Delete moves a picture into the desktop's trash, from the search view, the preview and the
// tagging card; where no trash can be had the picture stays and the notice says why.
import assert from 'node:assert/strict'
import { existsSync, mkdirSync, readdirSync, renameSync, writeFileSync, rmSync } from 'node:fs'
import { join } from 'node:path'
import { after, before, test } from 'node:test'

import { App } from './lib/app.mjs'
import { pressKey } from './lib/fixtures.mjs'
import { click, mainWindow, openView, shot, startWithFolder } from './lib/page.mjs'
import { drawGif, drawPicture } from './lib/pictures.mjs'
import { waitUntil } from './lib/wait.mjs'

let app
let folder
let win
let trash

before(async () => {
  app = await App.start()
  folder = join(app.home, '表情包')
  trash = join(app.home, 'data/Trash')
  mkdirSync(folder)
  drawPicture(join(folder, '开心.png'), '开心', 0)
  drawGif(join(folder, '跳舞 #1.gif'), '跳舞')
  drawPicture(join(folder, '难过.webp'), '难过', 1)
  drawPicture(join(folder, '生气.png'), '生气', 2)
  await startWithFolder(app, folder)
  win = await mainWindow()
})
after(async () => {
  await app?.quit()
})

const cells = () => app.execute(`return [...document.querySelectorAll('.emoji-cell')].map((c) => c.title)`)
const notice = () => app.execute(`return document.querySelector('.notice')?.textContent.trim() ?? null`)

async function select(name) {
  await waitUntil(() => app.execute(`return document.querySelector('.copy-overlay') === null`))
  await click(app, `.emoji-cell[title="${name}"]`)
  await waitUntil(() => app.execute(`return document.querySelector('.emoji-cell--selected')?.title === arguments[0]`, name))
  await waitUntil(() => app.execute('return document.hasFocus()'))
}

async function trashed(name) {
  await waitUntil(() => !existsSync(join(folder, name)) && existsSync(join(trash, 'files', name)))
  assert.ok(existsSync(join(trash, 'info', `${name}.trashinfo`)))
}

test('Delete in the search view moves the selected picture to the trash and says so', async () => {
  await select('跳舞 #1.gif')
  const shown = await cells()
  const at = shown.indexOf('跳舞 #1.gif')
  const next = shown[at + 1] ?? shown[at - 1]
  pressKey(win, 'Delete')
  await trashed('跳舞 #1.gif')
  await waitUntil(async () => (await notice()) === '已移到回收站：跳舞 #1.gif')
  await waitUntil(async () => !(await cells()).includes('跳舞 #1.gif'))
  // the picture after it is selected in its place
  assert.equal(await app.execute(`return document.querySelector('.emoji-cell--selected')?.title`), next)
  await shot(app, 'trash-notice')
})

test('the preview has a button that moves the shown picture to the trash', async () => {
  await select('难过.webp')
  pressKey(win, 'Return')
  await click(app, '.modal-trash')
  await trashed('难过.webp')
  await waitUntil(() => app.execute(`return document.querySelector('.modal-backdrop') === null`))
  assert.deepEqual((await cells()).sort(), ['开心.png', '生气.png'].sort())
})

test('Delete on the tagging card moves that picture to the trash and shows the next', async () => {
  await openView(app, '/tagging')
  const shown = () => app.execute(`return document.querySelector('.card-image')?.alt ?? null`)
  const first = await waitUntil(shown)
  await waitUntil(() => app.execute('return document.hasFocus()'))
  pressKey(win, 'Delete')
  await trashed(first)
  await waitUntil(async () => ![null, first].includes(await shown()))
  await openView(app, '/gallery')
})

test('without a trash the picture stays where it was and the notice says why', async () => {
  // no trash can be made where a file holds its name
  renameSync(trash, `${trash}.saved`)
  writeFileSync(trash, 'not a folder')
  try {
    const [kept] = await waitUntil(async () => ((await cells()).length > 0 ? cells() : null))
    const before = readdirSync(folder).sort()
    await select(kept)
    pressKey(win, 'Delete')
    await waitUntil(async () => (await notice())?.startsWith('无法移到回收站，图片仍在原处：'))
    assert.ok((await cells()).includes(kept))
    assert.deepEqual(readdirSync(folder).sort(), before)
  } finally {
    rmSync(trash)
    renameSync(`${trash}.saved`, trash)
  }
})
