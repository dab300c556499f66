import assert from 'node:assert/strict'
import { existsSync, mkdirSync, readdirSync } from 'node:fs'
import { join } from 'node:path'
import { after, before, test } from 'node:test'

import { App } from './lib/app.mjs'
import { clipboardFileUrl } from './lib/desktop.mjs'
import { pressKey, readSelection, typeText } from './lib/fixtures.mjs'
import { clickOnScreen, gridShown, mainWindow, shot, startWithFolder } from './lib/page.mjs'
import { drawPicture } from './lib/pictures.mjs'
import { waitUntil } from './lib/wait.mjs'

let app
let folder
let win

const words = ['开心', '难过', '生气', '惊讶', '可爱', '搞笑', '无奈', '点赞']
// 25 pictures: two pages
const names = Array.from({ length: 25 }, (_, i) => `${String(i).padStart(2, '0')}${words[i % words.length]}.png`)

before(async () => {
  app = await App.start()
  folder = join(app.home, '表情包')
  mkdirSync(folder)
  names.forEach((name, i) => drawPicture(join(folder, name), words[i % words.length], i))
  await startWithFolder(app, folder)
  win = await mainWindow()
  await waitUntil(async () => (await gridShown(app)).cells.length === 20)
})
after(async () => {
  await app?.quit()
})

const cellCss = (title) => `.emoji-cell[title="${title}"]`

function chosen() {
  return app.execute(`return [...document.querySelectorAll('.emoji-cell--chosen')].map((cell) => cell.title)`)
}

function hint() {
  return app.execute(`return document.querySelector('.gallery-hint')?.textContent ?? null`)
}

test('Ctrl+click chooses several pictures, E tags them all, Ctrl+Z takes every rename back', async () => {
  const [first, second, third] = (await gridShown(app)).cells
  await clickOnScreen(app, win, cellCss(first))
  await clickOnScreen(app, win, cellCss(second), null, ['ctrl'])
  await clickOnScreen(app, win, cellCss(third), null, ['ctrl'])
  await waitUntil(async () => (await chosen()).length === 3)
  assert.match(await hint(), /^💡 已选择 3 张图片 \| E 打标签/)
  await shot(app, 'multi-select-1-hint')

  pressKey(win, 'e')
  const title = await waitUntil(() => app.execute(`return document.querySelector('.batch-title')?.textContent ?? null`))
  assert.equal(title, '给 3 张图片打标签')
  await clickOnScreen(app, win, '.batch-panel .tag-chip', '搞笑')
  await waitUntil(() => app.execute(`return document.querySelectorAll('.batch-panel .tag-input-pill').length === 1`))
  await shot(app, 'multi-select-2-tag-dialog')
  pressKey(win, 'Return')

  const tagged = [first, second, third].map((name) => name.replace('.png', '_taged_搞笑.png'))
  await waitUntil(() => tagged.every((name) => readdirSync(folder).includes(name)))
  assert.equal(readdirSync(folder).length, names.length)
  // they stay chosen under their new names
  await waitUntil(async () => (await chosen()).join() === tagged.join())

  pressKey(win, 'ctrl+z')
  await waitUntil(() => [first, second, third].every((name) => readdirSync(folder).includes(name)))
  assert.deepEqual(readdirSync(folder).sort(), [...names].sort())
})

test('Shift+click takes a range across pages, Ctrl+C copies it as one file list', async () => {
  const firstPage = (await gridShown(app)).cells
  await clickOnScreen(app, win, cellCss(firstPage[18]))
  pressKey(win, 'Next') // PageDown
  await waitUntil(async () => (await gridShown(app)).page === '2')
  const secondPage = (await gridShown(app)).cells
  await clickOnScreen(app, win, cellCss(secondPage[1]), null, ['shift'])
  await waitUntil(async () => (await chosen()).length === 2)
  assert.match(await hint(), /已选择 4 张图片/)

  pressKey(win, 'ctrl+c')
  const range = [firstPage[18], firstPage[19], secondPage[0], secondPage[1]]
  const want = range.map((name) => `${clipboardFileUrl(join(folder, name))}\r\n`).join('')
  await waitUntil(() => {
    try {
      return readSelection('text/uri-list').toString() === want
    } catch {
      return false
    }
  })
  pressKey(win, 'Prior') // PageUp
  await waitUntil(async () => (await gridShown(app)).page === '1')
  pressKey(win, 'Escape')
  await waitUntil(async () => (await chosen()).length === 0)
  assert.match(await hint(), /^💡 双击图片预览/)
})

test('Delete sends the chosen pictures to the trash as one step, and Ctrl+Z brings them all back', async () => {
  const cells = (await gridShown(app)).cells
  const gone = [cells[5], cells[7], cells[9]]
  await clickOnScreen(app, win, cellCss(gone[0]))
  await clickOnScreen(app, win, cellCss(gone[1]), null, ['ctrl'])
  await clickOnScreen(app, win, cellCss(gone[2]), null, ['ctrl'])
  await waitUntil(async () => (await chosen()).length === 3)
  pressKey(win, 'Delete')
  const trash = join(app.home, 'data/Trash/files')
  await waitUntil(() => gone.every((name) => !existsSync(join(folder, name)) && existsSync(join(trash, name))))
  await waitUntil(() => app.execute(`return document.querySelector('.notice-bar')?.textContent.includes('已将 3 张图片移到回收站') ?? false`))
  assert.equal(readdirSync(folder).length, names.length - 3)

  pressKey(win, 'ctrl+z')
  await waitUntil(() => gone.every((name) => existsSync(join(folder, name))))
  assert.deepEqual(readdirSync(folder).sort(), [...names].sort())
})

test('after a click on a picture or closing the preview, the keys act on the grid and typing searches', async () => {
  const cells = (await gridShown(app)).cells
  await clickOnScreen(app, win, cellCss(cells[2]))
  await waitUntil(async () => (await gridShown(app)).selected === cells[2])
  pressKey(win, 'Right')
  await waitUntil(async () => (await gridShown(app)).selected === cells[3])
  pressKey(win, 'Return')
  await waitUntil(() => app.execute(`return document.querySelector('.modal-backdrop .modal-title')?.textContent === arguments[0]`, cells[3]))
  await clickOnScreen(app, win, '.modal-close')
  await waitUntil(() => app.execute(`return document.querySelector('.modal-backdrop') === null`))
  pressKey(win, 'Left')
  await waitUntil(async () => (await gridShown(app)).selected === cells[2])

  typeText(win, '24')
  await waitUntil(() => app.execute(`return document.querySelector('.gallery-head .ow-input').value === '24'`))
  await waitUntil(async () => (await gridShown(app)).cells.join() === names[24])
})
