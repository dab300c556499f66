// One journey through the library's upkeep, as a user lives it: a tag renamed across the folder
// and taken back, pictures another program adds, renames and removes showing up in the open view,
// and a picture deleted to the trash, the grid and the disk agreeing at every step.
import assert from 'node:assert/strict'
import { existsSync, readdirSync, renameSync, rmSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { after, before, test } from 'node:test'

import { App } from './lib/app.mjs'
import { pasteText, pngPicture, pressKey } from './lib/fixtures.mjs'
import {
  click,
  doubleClickFound,
  folderEvents,
  noteFolderEvents,
  openView,
  savedTags,
  shot,
  startWithPictures,
} from './lib/page.mjs'
import { waitUntil } from './lib/wait.mjs'

let app
let folder
let win

before(async () => {
  app = await App.start()
  ;({ folder, win } = await startWithPictures(app, ['a_taged_猫.png', 'b_taged_猫_开心.png', 'c.png', 'd_taged_开心.png']))
})
after(async () => {
  await app?.quit()
})

const onDisk = () => readdirSync(folder).sort()
const cells = () => app.execute(`return [...document.querySelectorAll('.emoji-cell')].map((c) => c.title)`)
const selected = () => app.execute(`return document.querySelector('.emoji-cell--selected')?.title ?? null`)
const notice = () => app.execute(`return document.querySelector('.notice')?.textContent.trim() ?? null`)
const sameSet = (a, b) => [...a].sort().join('\n') === [...b].sort().join('\n')

async function focused() {
  await waitUntil(() => app.execute('return document.hasFocus()'))
}

test('a tag renamed across the folder from its pill, then taken back with Ctrl+Z', async () => {
  await openView(app, '/tags')
  await doubleClickFound(
    app,
    `return [...document.querySelectorAll('.tag-name')].find((n) => n.textContent === '猫') ?? null`,
  )
  await waitUntil(() => app.execute(`return document.activeElement?.classList.contains('tag-rename')`))
  pasteText(win, '猫咪')
  await waitUntil(() => app.execute(`return document.querySelector('.tag-rename')?.value === '猫咪'`))
  pressKey(win, 'Return')
  await waitUntil(() => sameSet(onDisk(), ['a_taged_猫咪.png', 'b_taged_猫咪_开心.png', 'c.png', 'd_taged_开心.png']))
  await waitUntil(() => savedTags(app).includes('猫咪') && !savedTags(app).includes('猫'))

  await focused()
  pressKey(win, 'ctrl+z')
  await waitUntil(() => sameSet(onDisk(), ['a_taged_猫.png', 'b_taged_猫_开心.png', 'c.png', 'd_taged_开心.png']))
  await waitUntil(async () => (await notice())?.startsWith('已撤销：') ?? false)
  await waitUntil(() => savedTags(app).includes('猫') && !savedTags(app).includes('猫咪'))
  await waitUntil(() =>
    app.execute(`return [...document.querySelectorAll('.tag-name')].some((n) => n.textContent === '猫')`),
  )
})

test('pictures another program adds, renames and removes show in the open search view; the selection stays', async () => {
  await openView(app, '/gallery')
  await waitUntil(async () => (await cells()).length === 4)
  await click(app, '.emoji-cell[title="c.png"]')
  await waitUntil(async () => (await selected()) === 'c.png')

  writeFileSync(join(folder, 'e 新来的.png'), pngPicture(40, 30))
  await waitUntil(async () => (await cells()).includes('e 新来的.png'))
  renameSync(join(folder, 'd_taged_开心.png'), join(folder, 'd 改名_taged_开心.png'))
  rmSync(join(folder, 'a_taged_猫.png'))
  await waitUntil(async () =>
    sameSet(await cells(), ['b_taged_猫_开心.png', 'c.png', 'd 改名_taged_开心.png', 'e 新来的.png']),
  )
  assert.equal(await selected(), 'c.png')
  await shot(app, 'live-folder')
})

test('Delete moves the selected picture to the trash; the grid lists it once, then not at all', async () => {
  await click(app, '.emoji-cell[title="e 新来的.png"]')
  await waitUntil(async () => (await selected()) === 'e 新来的.png')
  await noteFolderEvents(app)
  await focused()
  pressKey(win, 'Delete')
  await waitUntil(() => existsSync(join(app.home, 'data/Trash/files/e 新来的.png')))
  await waitUntil(async () => (await notice()) === '已移到回收站：e 新来的.png')
  await waitUntil(async () => sameSet(await cells(), ['b_taged_猫_开心.png', 'c.png', 'd 改名_taged_开心.png']))
  // the folder's own notice of the removal arrives too, and changes nothing more
  await waitUntil(async () =>
    (await folderEvents(app)).some((e) => e.removed.some((path) => path.endsWith('/e 新来的.png'))),
  )
  assert.ok(sameSet(await cells(), ['b_taged_猫_开心.png', 'c.png', 'd 改名_taged_开心.png']))
  assert.deepEqual(onDisk(), ['b_taged_猫_开心.png', 'c.png', 'd 改名_taged_开心.png'])
})
