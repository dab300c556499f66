// The duplicates view in the real window: a photo and its smaller copy, a sticker saved twice
// and stickers that only share a layout; keeping one moves the others to the desktop's trash and
// gives the kept one their tags.
import assert from 'node:assert/strict'
import { copyFileSync, existsSync, mkdirSync } from 'node:fs'
import { join } from 'node:path'
import { after, before, test } from 'node:test'

import { App } from './lib/app.mjs'
import { click, openView, shot, startWithFolder } from './lib/page.mjs'
import { drawGif, drawPhoto, drawPicture, drawResizedCopy } from './lib/pictures.mjs'
import { waitUntil } from './lib/wait.mjs'

let app
let folder
let trash

before(async () => {
  app = await App.start()
  folder = join(app.home, '表情包')
  trash = join(app.home, 'data/Trash')
  mkdirSync(folder)
  drawPhoto(join(folder, '海边_taged_旅行.jpg'), '海边', 0)
  drawResizedCopy(join(folder, '海边_taged_旅行.jpg'), join(folder, '海边 小_taged_夏天.jpg'), 50, 75)
  drawPicture(join(folder, '开心.png'), '开心', 0)
  copyFileSync(join(folder, '开心.png'), join(folder, '开心 (2)_taged_可爱.png'))
  drawGif(join(folder, '跳舞.gif'), '跳舞')
  copyFileSync(join(folder, '跳舞.gif'), join(folder, '跳舞_taged_动图.gif'))
  // the same layout as 开心 with other words: not the same picture
  drawPicture(join(folder, '难过.png'), '难过', 0)
  drawPicture(join(folder, '生气.webp'), '生气', 0)
  drawPhoto(join(folder, '山顶.jpg'), '山顶', 1)
  await startWithFolder(app, folder)
})
after(async () => {
  await app?.quit()
})

/** The groups as the view shows them: title, then each picture's name and size line. */
const groups = () =>
  app.execute(`return [...document.querySelectorAll('.duplicate-group')].map((g) => [
    g.querySelector('.group-title').textContent.trim(),
    ...[...g.querySelectorAll('.duplicate-card')].map((c) =>
      c.querySelector('.card-name').textContent.trim() + ' | ' + c.querySelector('.card-size').textContent.trim()),
  ])`)
const notice = () => app.execute(`return document.querySelector('.notice')?.textContent.trim() ?? null`)

test('the view finds the identical pictures and the photo with its copy, and nothing else', async () => {
  await openView(app, '/duplicates')
  await waitUntil(() => app.execute(`return document.querySelector('.duplicates-summary') !== null`), { timeout: 60000 })
  const shown = await groups()
  assert.deepEqual(
    shown.map((g) => [g[0], ...g.slice(1).map((line) => line.split(' | ')[0])]),
    [
      ['完全相同 · 2 张', '开心 (2)_taged_可爱.png', '开心.png'],
      ['完全相同 · 2 张', '跳舞.gif', '跳舞_taged_动图.gif'],
      ['看起来相似 · 2 张', '海边 小_taged_夏天.jpg', '海边_taged_旅行.jpg'],
    ],
  )
  // dimensions from the files' headers
  assert.match(shown[2][1], / · 800×600$/)
  assert.match(shown[2][2], /^海边_taged_旅行\.jpg \| [\d.]+ (KB|MB) · 1600×1200$/)
  assert.match(shown[0][1], / · 160×160$/)
  // the photos come as thumbnails, the stickers as they are
  await waitUntil(() =>
    app.execute(`const imgs = [...document.querySelectorAll('.card-thumb img')]
      return imgs.length === 6 && imgs.every((img) => img.complete && img.naturalWidth > 0)`),
  )
  const widths = await app.execute(
    `return Object.fromEntries([...document.querySelectorAll('.card-thumb img')].map((img) => [img.alt, img.naturalWidth]))`,
  )
  assert.equal(widths['海边_taged_旅行.jpg'], 256)
  assert.equal(widths['开心.png'], 160)
  await shot(app, 'duplicates-1-groups')
})

test('keeping the small copy moves the photo to the trash and gives the copy its tags', async () => {
  await click(app, '.duplicate-group:nth-child(3) .duplicate-card:nth-child(1) .card-keep button')
  await waitUntil(async () => (await notice())?.startsWith('已保留'))
  assert.equal(await notice(), '已保留「海边 小_taged_夏天_旅行.jpg」，其余 1 张已移到回收站，并带上了标签 旅行')
  await waitUntil(() => existsSync(join(trash, 'files', '海边_taged_旅行.jpg')))
  assert.ok(!existsSync(join(folder, '海边_taged_旅行.jpg')))
  assert.ok(existsSync(join(folder, '海边 小_taged_夏天_旅行.jpg')))
  assert.ok(!existsSync(join(folder, '海边 小_taged_夏天.jpg')))
  await waitUntil(async () => (await groups()).length === 2)
  await shot(app, 'duplicates-2-kept')

  // the search view lists the kept one under its new name, and the photo no more
  await openView(app, '/gallery')
  const cells = await waitUntil(async () => {
    const titles = await app.execute(`return [...document.querySelectorAll('.emoji-cell')].map((c) => c.title)`)
    return titles.length === 8 && titles
  })
  assert.ok(cells.includes('海边 小_taged_夏天_旅行.jpg'))
  assert.ok(!cells.includes('海边_taged_旅行.jpg'))
})
