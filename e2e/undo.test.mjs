// Ctrl+Z takes back the application's last change to names: a save on the tagging card, a whole
// tag deletion; a picture changed meanwhile by another program is left alone and counted.
import assert from 'node:assert/strict'
import { readdirSync, renameSync } from 'node:fs'
import { join } from 'node:path'
import { after, before, test } from 'node:test'

import { App } from './lib/app.mjs'
import { pressKey, typeText } from './lib/fixtures.mjs'
import { clickFound, openView, savedTags, startWithPictures } from './lib/page.mjs'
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
