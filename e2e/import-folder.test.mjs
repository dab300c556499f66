// 导入文件夹… in the real window: a small tree of pictures copied into the folder (a picture
// already there and a copy inside the tree itself not copied again, a taken name numbered), the
// summary in the notice line, and Ctrl+Z sending the copies to the trash. A chat program's saved
// stickers found on disk are offered first; any other folder comes through the folder chooser.
import assert from 'node:assert/strict'
import { copyFileSync, mkdirSync, readdirSync, readFileSync, renameSync } from 'node:fs'
import { join } from 'node:path'
import { after, before, test } from 'node:test'

import { App } from './lib/app.mjs'
import { CHOOSER_TITLE, chooseFolder, pressKey, windowsNamed } from './lib/fixtures.mjs'
import { click, mainWindow, searchBoxFocused, shot, startWithFolder } from './lib/page.mjs'
import { drawGif, drawPicture } from './lib/pictures.mjs'
import { waitUntil } from './lib/wait.mjs'

let app
let folder
let win

const onDisk = () => readdirSync(folder).sort()
const notice = () => app.execute(`return document.querySelector('.notice')?.textContent.trim() ?? null`)
const cells = () => app.execute(`return [...document.querySelectorAll('.emoji-cell')].map((cell) => cell.title).sort()`)

before(async () => {
  app = await App.start()
  folder = join(app.home, '表情包')
  mkdirSync(folder)
  drawPicture(join(folder, '已有.png'), '已有', 0)
  drawPicture(join(folder, '猫.png'), '猫', 1)
  await startWithFolder(app, folder)
  win = await mainWindow()
  await waitUntil(() => searchBoxFocused(app))
})
after(async () => {
  await app?.quit()
})

test('a folder tree comes in through the chooser, with its summary, and Ctrl+Z takes it back', async () => {
  const source = join(app.home, '收藏')
  mkdirSync(join(source, '子', '更深'), { recursive: true })
  copyFileSync(join(folder, '已有.png'), join(source, '已有的另一个名字.png'))
  drawPicture(join(source, '猫.png'), '另一只猫', 2)
  drawPicture(join(source, '子', '狗.png'), '狗', 3)
  copyFileSync(join(source, '子', '狗.png'), join(source, '子', '更深', '狗的副本.png'))
  drawGif(join(source, '子', '更深', '动.gif'), '动')

  // no chat program's stickers in this home: the chooser opens at once
  await click(app, '.import-open .ow-btn')
  const [chooser] = await waitUntil(() => windowsNamed(CHOOSER_TITLE).length === 1 && windowsNamed(CHOOSER_TITLE))
  await chooseFolder(chooser, source)

  const summary = '已添加 3 张，1 张已在文件夹中，1 张重复的只添加了一次'
  await waitUntil(async () => (await notice()) === summary)
  await shot(app, 'import-summary')
  const added = ['动.gif', '猫 (2).png']
  const dog = onDisk().filter((name) => name === '狗.png' || name === '狗的副本.png')
  assert.equal(dog.length, 1)
  assert.deepEqual(onDisk(), ['已有.png', '猫.png', ...added, ...dog].sort())
  assert.deepEqual(readFileSync(join(folder, '猫 (2).png')), readFileSync(join(source, '猫.png')))
  // the grid follows the folder
  await waitUntil(async () => (await cells()).length === 5)

  await waitUntil(() => app.execute('return document.hasFocus()'))
  pressKey(win, 'ctrl+z')
  await waitUntil(async () => (await notice()) === '已撤销：导入「收藏」')
  assert.deepEqual(onDisk(), ['已有.png', '猫.png'])
  const trashed = readdirSync(join(app.home, 'data/Trash/files')).sort()
  assert.deepEqual(trashed, [...added, ...dog].sort())
  await waitUntil(async () => JSON.stringify(await cells()) === JSON.stringify(['已有.png', '猫.png']))
  // the source is left as it was
  assert.equal(readdirSync(source).length, 3)
})

test("a chat program's saved stickers are offered first", async () => {
  const saved = join(app.home, 'config/QQ/nt_qq_1/nt_data/Emoji/personal_emoji/Ori')
  mkdirSync(saved, { recursive: true })
  // saved under a bare name
  drawPicture(join(app.home, 'sticker.png'), '表情', 4)
  renameSync(join(app.home, 'sticker.png'), join(saved, 'a1b2c3'))
  await click(app, '.import-open .ow-btn')
  await waitUntil(() => app.execute(`return document.querySelectorAll('.import-entry').length === 2`))
  assert.deepEqual(
    await app.execute(`return [...document.querySelectorAll('.import-entry-name')].map((e) => e.textContent.trim())`),
    ['QQ 保存的表情'],
  )
  await shot(app, 'import-menu')
  await click(app, '.import-entry', 'QQ 保存的表情')
  await waitUntil(async () => (await notice()) === '已添加 1 张，0 张已在文件夹中')
  assert.ok(onDisk().includes('a1b2c3.png'))
})
