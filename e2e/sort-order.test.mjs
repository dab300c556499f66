// The search view's orders and favourites in the real window: the order by sends after a rename,
// the newest first by the files' times, the choice kept for the next start, and F putting 收藏
// into the picture's file name and taking it out again.
import assert from 'node:assert/strict'
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, utimesSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { after, before, test } from 'node:test'

import { App } from './lib/app.mjs'
import { pressKey } from './lib/fixtures.mjs'
import { click, gridShown, mainWindow, openView, searchBoxFocused, shot, startWithFolder } from './lib/page.mjs'
import { drawPicture } from './lib/pictures.mjs'
import { waitUntil } from './lib/wait.mjs'

// a home of the test's own: the second start must find what the first one kept
const home = mkdtempSync(join(tmpdir(), 'meme-e2e-order-'))
const folder = join(home, '表情 包')
const names = ['猫.png', '狗.png', '鸭.png', '鱼.png']
// seconds since 1970: 鸭 newest, then 猫, 鱼, 狗
const times = { '猫.png': 1_700_000_300, '狗.png': 1_700_000_100, '鸭.png': 1_700_000_400, '鱼.png': 1_700_000_200 }
let app
let window

before(async () => {
  mkdirSync(folder)
  for (const [i, name] of names.entries()) {
    drawPicture(join(folder, name), name[0], i)
    utimesSync(join(folder, name), times[name], times[name])
  }
  app = await App.start({ home })
  await startWithFolder(app, folder)
  window = await mainWindow()
})
after(async () => {
  await app?.quit()
  rmSync(home, { recursive: true, force: true })
})

const dataFile = (name) => join(home, 'data/com.nuonuo.app', name)
const readJson = (name) => JSON.parse(readFileSync(dataFile(name), 'utf8'))

// `sorted`: in whatever order (the folder's is the system's)
async function cellsAre(cells, { sorted = false } = {}) {
  const shown = async () => {
    const now = (await gridShown(app)).cells
    return sorted ? now.sort() : now
  }
  const want = sorted ? [...cells].sort() : cells
  try {
    await waitUntil(async () => JSON.stringify(await shown()) === JSON.stringify(want))
  } catch {
    assert.deepEqual(await shown(), want)
  }
}

async function select(name) {
  await click(app, `.emoji-cell[title="${name}"]`)
  await waitUntil(async () => (await gridShown(app)).selected === name)
}

async function copy(name) {
  await select(name)
  pressKey(window, 'ctrl+c')
  await waitUntil(() => app.execute(`return document.querySelector('.copy-modal--done') !== null`))
  await waitUntil(() => app.execute(`return document.querySelector('.copy-overlay') === null`))
}

const chosenOrder = () => app.execute(`return document.querySelector('.order-option[aria-checked="true"]')?.textContent.trim() ?? null`)

test('F puts 收藏 into the file name and takes it out; Ctrl+Z takes the last step back', async () => {
  await cellsAre(names, { sorted: true })
  // the view puts the focus into the search box shortly after entry; a click on a picture takes it out
  await waitUntil(() => searchBoxFocused(app))
  await select('鱼.png')
  pressKey(window, 'f')
  await waitUntil(() => existsSync(join(folder, '鱼_taged_收藏.png')))
  await cellsAre(['猫.png', '狗.png', '鸭.png', '鱼_taged_收藏.png'], { sorted: true })
  assert.equal(await app.execute(`return document.querySelector('.emoji-cell[title="鱼_taged_收藏.png"] .favourite-star').textContent.trim()`), '★')

  // the chip shows the favourites alone
  await click(app, '.order-chip')
  await cellsAre(['鱼_taged_收藏.png'])
  await click(app, '.order-chip')
  await cellsAre(['猫.png', '狗.png', '鸭.png', '鱼_taged_收藏.png'], { sorted: true })

  // again: out of the name
  await select('鱼_taged_收藏.png')
  pressKey(window, 'f')
  await waitUntil(() => existsSync(join(folder, '鱼_taged_.png')))
  pressKey(window, 'ctrl+z')
  await waitUntil(() => existsSync(join(folder, '鱼_taged_收藏.png')))
  assert.deepEqual(readdirSync(folder).sort(), ['狗.png', '猫.png', '鱼_taged_收藏.png', '鸭.png'].sort())
  await cellsAre(['猫.png', '狗.png', '鸭.png', '鱼_taged_收藏.png'], { sorted: true })
})

test('最常发送 orders by the copies, which follow a rename; the choice stands at the next start', async () => {
  for (const name of ['狗.png', '鸭.png', '狗.png', '鸭.png', '狗.png', '猫.png']) await copy(name)
  // 狗 renamed after its copies: its three go with it
  await select('狗.png')
  pressKey(window, 'f')
  await waitUntil(() => existsSync(join(folder, '狗_taged_收藏.png')))
  assert.deepEqual(readJson('send_counts.json'), {
    counts: { [join(folder, '鸭.png')]: 2, [join(folder, '猫.png')]: 1, [join(folder, '狗_taged_收藏.png')]: 3 },
  })

  // the recently sent row follows it at once
  await waitUntil(() => app.execute(`return document.querySelector('.recent-item')?.title === '猫.png' && document.querySelectorAll('.recent-item').length === 3`))
  assert.deepEqual(await app.execute(`return [...document.querySelectorAll('.recent-item')].map((item) => item.title)`), ['猫.png', '狗_taged_收藏.png', '鸭.png'])

  await click(app, '.order-option', '最常发送')
  await cellsAre(['狗_taged_收藏.png', '鸭.png', '猫.png', '鱼_taged_收藏.png'])
  assert.deepEqual(readJson('sort_order.json'), { order: 'sent' })
  await shot(app, 'sort-order-sent')

  // a copy of 猫 twice more puts it first, while the view is shown
  await copy('猫.png')
  await copy('猫.png')
  await cellsAre(['猫.png', '狗_taged_收藏.png', '鸭.png', '鱼_taged_收藏.png'])

  await app.quit()
  app = await App.start({ home })
  await app.navigate('app://localhost/')
  await waitUntil(() => app.execute('return location.pathname === "/gallery"'))
  window = await mainWindow()
  await waitUntil(() => searchBoxFocused(app))
  await waitUntil(async () => (await chosenOrder()) === '最常发送')
  await cellsAre(['猫.png', '狗_taged_收藏.png', '鸭.png', '鱼_taged_收藏.png'])
})

test('最近添加 shows the newest first, and a picture that comes in by its own time', async () => {
  await click(app, '.order-option', '最近添加')
  await cellsAre(['鸭.png', '猫.png', '鱼_taged_收藏.png', '狗_taged_收藏.png'])
  drawPicture(join(folder, '鸟.png'), '鸟', 5)
  await cellsAre(['鸟.png', '鸭.png', '猫.png', '鱼_taged_收藏.png', '狗_taged_收藏.png'])
  // 名称: by pinyin (gou, mao, niao, ya, yu)
  await click(app, '.order-option', '名称')
  await cellsAre(['狗_taged_收藏.png', '猫.png', '鸟.png', '鸭.png', '鱼_taged_收藏.png'])
  await shot(app, 'sort-order-name')
  await openView(app, '/tags')
  await openView(app, '/gallery')
  assert.equal(await chosenOrder(), '名称')
})
