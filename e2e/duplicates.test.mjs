// The duplicates view in the real window: a photo and its smaller copy, a sticker saved twice
// and stickers that only share a layout; keeping one moves the others to the desktop's trash and
// gives the kept one their tags.
import assert from 'node:assert/strict'
import { copyFileSync, existsSync, linkSync, mkdirSync, readFileSync, symlinkSync } from 'node:fs'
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

test('names of one file are one picture beside its true copy; a group of hundreds is drawn a page at a time', async () => {
  symlinkSync('难过.png', join(folder, '链接.png'))
  linkSync(join(folder, '难过.png'), join(folder, '难过 硬链接.png'))
  copyFileSync(join(folder, '难过.png'), join(folder, '难过 副本.png'))
  for (let i = 1; i <= 300; i++) copyFileSync(join(folder, '生气.webp'), join(folder, `生气 (${i}).webp`))
  // the longest the page went without running a timer while it drew the groups, for the log
  await app.execute(`window.__longestGap = 0
    let last = performance.now()
    window.__gapTimer = setInterval(() => {
      const now = performance.now()
      window.__longestGap = Math.max(window.__longestGap, now - last)
      last = now
    }, 10)`)
  // the view searches again when it opens
  await openView(app, '/duplicates')
  await waitUntil(async () => (await groups()).length === 4, { timeout: 60000 })
  const shown = await groups()
  assert.deepEqual(shown.map((g) => g[0]), ['完全相同 · 2 张', '完全相同 · 301 张', '完全相同 · 2 张', '完全相同 · 2 张'])
  assert.deepEqual(
    shown[3].map((line) => line.split(' | ')[0]),
    ['完全相同 · 2 张', '难过 副本.png', '难过 硬链接.png'],
  )
  assert.equal(
    await app.execute(`return document.querySelector('.duplicate-group:nth-child(4) .duplicate-card:nth-child(2) .card-other-names').textContent.trim()`),
    '又名 链接.png、难过.png',
  )
  assert.equal(shown[1].length - 1, 24)
  await click(app, '.duplicate-group:nth-child(2) .group-more button')
  await waitUntil(async () => (await groups())[1].length - 1 === 48)
  const gap = await app.execute(`clearInterval(window.__gapTimer); return window.__longestGap`)
  console.log(`longest time without a timer while the groups were drawn: ${Math.round(gap)} ms`)
  await app.execute(`document.querySelector('.duplicate-group:nth-child(4)').scrollIntoView()`)
  await shot(app, 'duplicates-3-links')

  // keeping the file (under the first of its names that is no link) trashes the true copy only;
  // every other name still leads to it
  const picture = readFileSync(join(folder, '难过.png'))
  await click(app, '.duplicate-group:nth-child(4) .duplicate-card:nth-child(2) .card-keep button')
  await waitUntil(async () => (await notice())?.startsWith('已保留「难过 硬链接.png」'))
  await waitUntil(() => existsSync(join(trash, 'files', '难过 副本.png')))
  for (const name of ['难过.png', '链接.png', '难过 硬链接.png'])
    assert.deepEqual(readFileSync(join(folder, name)), picture, name)
})
