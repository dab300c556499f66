// Ctrl+Z takes back the application's last change to the folder: a save on the tagging card, a
// whole tag deletion, a Delete in the search view, a kept picture of a group of duplicates; a
// picture changed or replaced meanwhile by another program is left alone and counted.
import assert from 'node:assert/strict'
import { copyFileSync, existsSync, mkdirSync, readdirSync, readFileSync, renameSync, rmSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { after, before, test } from 'node:test'

import { App } from './lib/app.mjs'
import { pngPicture, pressKey, typeText } from './lib/fixtures.mjs'
import { click, clickFound, openView, savedTags, startWithFolder, startWithPictures } from './lib/page.mjs'
import { drawPicture } from './lib/pictures.mjs'
import { waitUntil } from './lib/wait.mjs'

let app
let folder
let win

before(async () => {
  app = await App.start()
  ;({ folder, win } = await startWithPictures(app, ['a.png', 'b_taged_开心.png', 'c_taged_开心_猫.png']))
})
after(async () => {
  await app?.quit()
})

const onDisk = () => readdirSync(folder).sort()
const tagsFile = () => savedTags(app)
const notice = () => app.execute(`return document.querySelector('.notice')?.textContent.trim() ?? null`)

const trash = () => join(app.home, 'data/Trash')

async function tagOnCard(name, tag) {
  await openView(app, '/tagging')
  await waitUntil(() => app.execute(`return document.querySelector('.card-image')?.alt === arguments[0]`, name))
  await waitUntil(() => app.execute('return document.hasFocus()'))
  pressKey(win, 'e')
  await waitUntil(() => app.execute(`return document.activeElement?.className.includes('tag-input-custom')`))
  typeText(win, tag)
  pressKey(win, 'Return')
  await waitUntil(() => app.execute(`return document.querySelectorAll('.tag-input-pill').length === 1`))
  pressKey(win, 'Return')
}

async function undo() {
  await waitUntil(() => app.execute('return document.hasFocus()'))
  pressKey(win, 'ctrl+z')
}

test('a save on the card is taken back: the old name, the picture untagged and on the card again', async () => {
  await openView(app, '/tagging')
  await waitUntil(() => app.execute(`return document.querySelector('.card-image')?.alt === 'a.png'`))
  await waitUntil(() => app.execute('return document.hasFocus()'))
  pressKey(win, 'e')
  await waitUntil(() => app.execute(`return document.activeElement?.className.includes('tag-input-custom')`))
  typeText(win, 'undo1')
  pressKey(win, 'Return')
  await waitUntil(() => app.execute(`return document.querySelectorAll('.tag-input-pill').length === 1`))
  pressKey(win, 'Return')
  await waitUntil(() => onDisk().includes('a_taged_undo1.png'))

  await undo()
  await waitUntil(() => onDisk().includes('a.png'))
  await waitUntil(async () => (await notice()) === '已撤销：保存标签')
  assert.deepEqual(onDisk(), ['a.png', 'b_taged_开心.png', 'c_taged_开心_猫.png'])
  await waitUntil(() => app.execute(`return document.querySelector('.card-image')?.alt === 'a.png'`))
})

test('a tag deletion is one step; a picture renamed since by another program stays as it is and is counted', async () => {
  await openView(app, '/tags')
  await clickFound(
    app,
    `return [...document.querySelectorAll('.tag-item')]
       .find((item) => item.querySelector('.tag-name').textContent === '开心')?.querySelector('.tag-delete') ?? null`,
  )
  await waitUntil(() => onDisk().join() === ['a.png', 'b_taged_.png', 'c_taged_猫.png'].sort().join())
  await waitUntil(() => !tagsFile().includes('开心'))
  renameSync(join(folder, 'b_taged_.png'), join(folder, 'b 改名.png'))

  await undo()
  await waitUntil(async () => (await notice())?.startsWith('已撤销：删除标签「开心」'))
  assert.equal(await notice(), '已撤销：删除标签「开心」（1 张图片已被其他程序改动或移走，未能撤销）')
  assert.deepEqual(onDisk(), ['a.png', 'b 改名.png', 'c_taged_开心_猫.png'])
  await waitUntil(() => tagsFile().includes('开心'))
  await waitUntil(() =>
    app.execute(`return [...document.querySelectorAll('.tag-name')].some((n) => n.textContent === '开心')`),
  )
})

test('a save whose picture another program replaced since is left alone: the other picture keeps its name', async () => {
  await tagOnCard('a.png', 'undo2')
  await waitUntil(() => onDisk().includes('a_taged_undo2.png'))
  // another program removes the saved picture and writes a different one under its name
  const other = pngPicture(50, 20)
  rmSync(join(folder, 'a_taged_undo2.png'))
  writeFileSync(join(folder, 'a_taged_undo2.png'), other)

  await undo()
  await waitUntil(async () => (await notice())?.startsWith('已撤销：保存标签'))
  assert.equal(await notice(), '已撤销：保存标签（1 张图片已被其他程序改动或移走，未能撤销）')
  assert.ok(!existsSync(join(folder, 'a.png')))
  assert.deepEqual(readFileSync(join(folder, 'a_taged_undo2.png')), other)
})

test('a Delete in the search view is brought back from the trash by Ctrl+Z', async () => {
  const name = 'c_taged_开心_猫.png'
  const picture = readFileSync(join(folder, name))
  await openView(app, '/gallery')
  await click(app, `.emoji-cell[title="${name}"]`)
  await waitUntil(() => app.execute(`return document.querySelector('.emoji-cell--selected')?.title === arguments[0]`, name))
  await waitUntil(() => app.execute('return document.hasFocus()'))
  pressKey(win, 'Delete')
  await waitUntil(() => !existsSync(join(folder, name)) && existsSync(join(trash(), 'files', name)))
  await waitUntil(() => app.execute(`return !document.querySelector('.emoji-cell[title="' + arguments[0] + '"]')`, name))

  await undo()
  await waitUntil(async () => (await notice()) === `已撤销：删除「${name}」`)
  assert.deepEqual(readFileSync(join(folder, name)), picture)
  assert.ok(!existsSync(join(trash(), 'files', name)))
  assert.ok(!existsSync(join(trash(), 'info', `${name}.trashinfo`)))
  await waitUntil(() => app.execute(`return !!document.querySelector('.emoji-cell[title="' + arguments[0] + '"]')`, name))
})

test('in 重复 a kept name another picture holds moves nothing; a keep is taken back by Ctrl+Z', async () => {
  const second = join(app.home, '重复')
  mkdirSync(second)
  drawPicture(join(second, 'cat.png'), '猫', 0)
  copyFileSync(join(second, 'cat.png'), join(second, 'copy_taged_猫.png'))
  // an unrelated picture bears the name keeping cat.png would give it
  drawPicture(join(second, 'cat_taged_猫.png'), '别的', 3)
  drawPicture(join(second, 'dog.png'), '狗', 1)
  copyFileSync(join(second, 'dog.png'), join(second, 'dog 副本_taged_狗.png'))
  const before = readdirSync(second).sort()
  await startWithFolder(app, second)
  await openView(app, '/duplicates')
  const cards = () => app.execute(`return [...document.querySelectorAll('.duplicate-card .card-name')].map((n) => n.textContent)`)
  await waitUntil(async () => (await cards()).length === 4)
  const keep = (name) =>
    clickFound(
      app,
      `return [...document.querySelectorAll('.duplicate-card')]
         .find((card) => card.querySelector('.card-name').textContent === arguments[0])?.querySelector('.card-keep button') ?? null`,
      name,
    )

  await keep('cat.png')
  await waitUntil(async () => (await notice())?.includes('没有移走任何图片'))
  assert.equal(await notice(), '「cat.png」无法改名为「cat_taged_猫.png」：已有同名文件，没有移走任何图片')
  assert.deepEqual(readdirSync(second).sort(), before)
  assert.ok(!existsSync(join(trash(), 'files', 'copy_taged_猫.png')))

  await keep('dog.png')
  await waitUntil(() => existsSync(join(second, 'dog_taged_狗.png')) && !existsSync(join(second, 'dog 副本_taged_狗.png')))
  await waitUntil(async () => (await cards()).length === 2)

  await undo()
  await waitUntil(async () => (await notice()) === '已撤销：保留「dog.png」')
  assert.deepEqual(readdirSync(second).sort(), before)
  // the group is shown again
  await waitUntil(async () => (await cards()).length === 4)
})
