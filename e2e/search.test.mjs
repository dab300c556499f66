import assert from 'node:assert/strict'
import { mkdirSync } from 'node:fs'
import { join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { after, before, test } from 'node:test'

import { App, START_PAGE } from './lib/app.mjs'
import { pressKey, readSelection, typeText, windowsNamed } from './lib/fixtures.mjs'
import { shot } from './lib/page.mjs'
import { drawGif, drawPicture, pngSize } from './lib/pictures.mjs'
import { waitUntil } from './lib/wait.mjs'

let app
let folder
let window

const words = ['开心', '难过', '生气', '惊讶', '可爱', '搞笑', '无奈', '点赞', '害羞', '淡定', '兴奋', '期待']
const gifName = "it's 跳舞 #1.gif"

before(async () => {
  app = await App.start()
  folder = join(app.home, '我的 表情包')
  mkdirSync(folder)
  // 25 pictures: two pages; every fifth carries the tag "Funny"
  for (let i = 0; i < 24; i++) {
    const word = words[i % words.length]
    const tags = i % 5 === 0 ? '_taged_Funny_搞笑' : ''
    drawPicture(join(folder, `${String(i).padStart(2, '0')}${word}${tags}.${['png', 'jpg', 'webp'][i % 3]}`), word, i)
  }
  drawGif(join(folder, gifName), '跳舞')
  assert.deepEqual(await app.invoke('save_settings', { folderPath: folder }), { ok: true, value: null })
  await app.navigate(START_PAGE)
  await waitUntil(() => app.execute('return location.pathname === "/gallery" && document.querySelectorAll(".emoji-cell").length === 20'))
  ;[window] = await waitUntil(() => windowsNamed('糯糯表情包管理器').length > 0 && windowsNamed('糯糯表情包管理器'))
})
after(async () => {
  await app?.quit()
})

function view() {
  return app.execute(`
    const cells = [...document.querySelectorAll('.emoji-cell')]
    return {
      focused: document.activeElement?.classList.contains('ow-input') ?? false,
      result: document.querySelector('.result-line')?.textContent ?? null,
      names: cells.map((cell) => cell.getAttribute('title')),
      selected: cells.findIndex((cell) => cell.classList.contains('emoji-cell--selected')),
      page: document.querySelector('.pagination-bar .ow-btn-wrapper--primary')?.textContent.trim() ?? null,
      preview: document.querySelector('.modal-backdrop .modal-title')?.textContent ?? null,
      copy: document.querySelector('.copy-modal')?.textContent.trim() ?? null,
      gifBadges: document.querySelectorAll('.emoji-badge').length,
    }`)
}

/** Empties the search box as a user would (select all, delete) and types `text`. */
async function search(text) {
  await app.execute(`document.querySelector('.ow-input').focus()`)
  pressKey(window, 'ctrl+a')
  pressKey(window, 'BackSpace')
  await waitUntil(() => app.execute(`return document.querySelector('.ow-input').value === ''`))
  if (text) typeText(window, text)
  await waitUntil(() => app.execute(`return document.querySelector('.ow-input').value === arguments[0]`, text))
}

test('the search box has the focus and typing filters by tag in another case and by pinyin', async () => {
  await waitUntil(async () => (await view()).focused)
  await shot(app, 'search-1-gallery')
  typeText(window, 'FUNNY')
  await waitUntil(async () => (await view()).result === '找到 5 个结果')
  assert.ok((await view()).names.every((name) => name.includes('_taged_Funny')))

  await search('kx') // pinyin initials of 开心
  await waitUntil(async () => (await view()).result === '找到 2 个结果')
  assert.deepEqual((await view()).names.sort(), ['00开心_taged_Funny_搞笑.png', '12开心.png'])
  await shot(app, 'search-2-pinyin')
  await search('')
  await waitUntil(async () => (await view()).result === null && (await view()).names.length === 20)
})

test('keys move the selection, the page bar pages, Enter opens the preview', async () => {
  pressKey(window, 'Down')
  pressKey(window, 'Right')
  await waitUntil(async () => (await view()).selected === 9)
  await app.send('POST', `/element/${await app.findElement('.pagination-bar .ow-btn-wrapper:last-child button')}/click`, {})
  await waitUntil(async () => (await view()).page === '2')
  const second = await view()
  assert.equal(second.names.length, 5)
  assert.equal(second.selected, 0)

  pressKey(window, 'Tab')
  pressKey(window, 'Tab')
  await waitUntil(async () => (await view()).selected === 2)
  // a real Shift+Tab: the X server sends ISO_Left_Tab
  pressKey(window, 'shift+Tab')
  await waitUntil(async () => (await view()).selected === 1)
  pressKey(window, 'Return')
  await waitUntil(async () => (await view()).preview === second.names[1])
  await shot(app, 'search-3-preview')
  await app.send('POST', `/element/${await app.findElement('.modal-close')}/click`, {})
  await waitUntil(async () => (await view()).preview === null)
})

test('Ctrl+C copies the selected picture; another program reads it back', async () => {
  await search('kaixin')
  await waitUntil(async () => (await view()).names.length === 2)
  pressKey(window, 'ctrl+c')
  await waitUntil(async () => (await view()).copy === '复制成功')
  await shot(app, 'search-4-copied')
  const targets = readSelection('TARGETS').toString()
  assert.match(targets, /image\/png/)
  assert.match(targets, /image\/bmp/)
  assert.deepEqual(pngSize(readSelection('image/png')), [160, 160])
  await waitUntil(async () => (await view()).copy === null, { timeout: 3000 })
})

test('a GIF is copied as its file, its name intact', async () => {
  await search('tiaowu')
  await waitUntil(async () => (await view()).names.length === 1)
  assert.equal((await view()).gifBadges, 1)
  pressKey(window, 'ctrl+c')
  await waitUntil(async () => (await view()).copy === '复制成功')
  await shot(app, 'search-5-gif-copied')
  const uri = readSelection('text/uri-list').toString().trim()
  assert.match(uri, /^file:\/\/\//)
  assert.equal(fileURLToPath(uri), join(folder, gifName))
  assert.match(readSelection('x-special/gnome-copied-files').toString(), /^copy\nfile:\/\/\//)
})
