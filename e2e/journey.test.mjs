// A new user's first session and their next start, in the real window and from a fresh profile:
// the folder is chosen in the native chooser, five pictures are tagged from the keyboard, found
// by tag and by pinyin, copied for another program, a tag is deleted, and after the window is
// closed a new start finds the folder and the vocabulary again.
import assert from 'node:assert/strict'
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { after, before, test } from 'node:test'

import { App, statusNotingBinary } from './lib/app.mjs'
import {
  CHOOSER_TITLE,
  chooseFolder,
  pasteText,
  pressKey,
  readSelection,
  typeText,
  windowsNamed,
  xdotool,
} from './lib/fixtures.mjs'
import { click, clickFound, mainWindow, openView, searchBoxFocused, shot, TITLE } from './lib/page.mjs'
import { drawPicture, pngSize } from './lib/pictures.mjs'
import { waitUntil } from './lib/wait.mjs'
import { closeWindow } from './lib/x11.mjs'

const FOLDER_NAME = '我的表情包'
const pictures = ['猫咪.png', '狗狗.jpg', '熊猫.webp', '兔子.png', '小鸡.jpg', '企鹅.webp']
// the tags chosen for each picture in the order the tagging view shows them
const plan = [['开心', 'funny'], ['funny'], ['开心'], ['cat'], ['开心', 'cat']]

// one HOME for both starts: the second must find what the first one saved
const home = mkdtempSync(join(tmpdir(), 'meme-journey-'))
const folder = join(home, FOLDER_NAME)
const start = () => App.start({ home, binary: statusNotingBinary })
let app
let win
// the tags each picture was given, by its first name
const given = new Map()
const expectedOnDisk = (drop = null) =>
  pictures
    .map((name) => (given.has(name) ? taggedName(name, given.get(name).filter((tag) => tag !== drop)) : name))
    .sort()

before(async () => {
  mkdirSync(folder)
  for (const [i, name] of pictures.entries()) drawPicture(join(folder, name), name.split('.')[0], i)
  app = await start()
})
after(async () => {
  await app?.quit()
  // the wrapper writes the exit status into the folder once the application has ended
  await waitUntil(() => existsSync(join(home, 'exit-status')), { timeout: 10000 }).catch(() => {})
  rmSync(home, { recursive: true, force: true, maxRetries: 5 })
})

const onDisk = () => readdirSync(folder).sort()
const vocabularyFile = () =>
  JSON.parse(readFileSync(join(home, 'data/com.nuonuo.app/tags.json'), 'utf8')).tags

function shell() {
  return app.execute(`return {
    path: location.pathname,
    loading: !!document.querySelector('.loading-spinner'),
    welcome: document.querySelector('.welcome-title')?.textContent ?? null,
    folder: document.querySelector('.sidebar-path')?.textContent.trim() ?? null,
  }`)
}

function card() {
  return app.execute(`return {
    name: document.querySelector('.card-image')?.alt ?? null,
    counter: document.querySelector('.card-counter')?.textContent ?? null,
    chosen: [...document.querySelectorAll('.tag-input-pill > span')].map((s) => s.textContent),
    focus: document.activeElement?.className ?? null,
  }`)
}

const waitForCard = (check) =>
  waitUntil(async () => {
    const shown = await card()
    return check(shown) && shown
  })

function gallery() {
  return app.execute(`
    const cells = [...document.querySelectorAll('.emoji-cell')]
    return {
      result: document.querySelector('.result-line')?.textContent ?? null,
      names: cells.map((cell) => cell.getAttribute('title')).sort(),
      selected: cells.findIndex((cell) => cell.classList.contains('emoji-cell--selected')),
      copy: document.querySelector('.copy-modal')?.textContent.trim() ?? null,
    }`)
}

/** Empties the search box from the keyboard and types `text` into it. */
async function search(text) {
  await waitUntil(() => searchBoxFocused(app))
  pressKey(win, 'ctrl+a')
  pressKey(win, 'BackSpace')
  await waitUntil(() => app.execute(`return document.querySelector('.ow-input').value === ''`))
  typeText(win, text)
  await waitUntil(() => app.execute(`return document.querySelector('.ow-input').value === arguments[0]`, text))
}

// the file name scheme: base, the marker, the tags joined by "_", the extension
const taggedName = (name, tags) => name.replace(/(\.[a-z]+)$/, `_taged_${tags.join('_')}$1`)

test('a first start shows the welcome page; the folder is chosen in the native chooser', async () => {
  const first = await waitUntil(async () => {
    const shown = await shell()
    return !shown.loading && shown.welcome !== null && shown
  })
  assert.deepEqual(first, { path: '/', loading: false, welcome: '表情包管理器', folder: null })
  await shot(app, 'journey-1-welcome')

  await click(app, '.welcome-view .ow-btn')
  const [chooser] = await waitUntil(() => windowsNamed(CHOOSER_TITLE).length === 1 && windowsNamed(CHOOSER_TITLE))
  await chooseFolder(chooser, folder)
  await waitUntil(() => app.execute('return location.pathname === "/tagging"'))
  assert.equal((await shell()).folder, folder)
  win = await mainWindow()
})

test('five pictures are tagged from the keyboard', async () => {
  // the untagged pictures come first: six of them
  await waitForCard((shown) => shown.counter === '1 / 6')
  for (const [i, tags] of plan.entries()) {
    const shown = await waitForCard((current) => current.counter === `1 / ${6 - i}`)
    for (const [count, tag] of tags.entries()) {
      // keys reach the card only once the page has the focus back (from the chooser, the save)
      xdotool('windowfocus', '--sync', win)
      await waitUntil(() => app.execute('return document.hasFocus()'))
      pressKey(win, 'e') // opens the custom tag field and puts the focus in it
      await waitForCard((current) => current.focus.includes('tag-input-custom'))
      if (/^[a-z]+$/.test(tag)) typeText(win, tag)
      else pasteText(win, tag) // how Chinese text arrives without an input method
      await waitUntil(() =>
        app.execute(`return document.querySelector('.tag-input-custom')?.value === arguments[0]`, tag),
      )
      pressKey(win, 'Return')
      await waitForCard((current) => current.chosen.length === count + 1)
    }
    assert.deepEqual((await card()).chosen, tags)
    if (i === 0) await shot(app, 'journey-2-tagging')
    pressKey(win, 'Return') // saves and shows the next picture
    given.set(shown.name, tags)
    await waitUntil(() => onDisk().includes(taggedName(shown.name, tags)))
  }
  await waitForCard((shown) => shown.counter === '1 / 1')
  assert.deepEqual(onDisk(), expectedOnDisk())
  for (const tag of ['开心', 'funny', 'cat']) assert.ok(vocabularyFile().includes(tag), tag)
})

test('the search view finds pictures by a tag in another case and by the pinyin of a tag', async () => {
  await openView(app, '/gallery')
  await waitUntil(async () => (await gallery()).names.length === 6)
  await search('FUNNY')
  await waitUntil(async () => (await gallery()).result === '找到 2 个结果')
  assert.ok((await gallery()).names.every((name) => name.includes('funny')))

  await search('kaixin') // 开心
  await waitUntil(async () => (await gallery()).result === '找到 3 个结果')
  const found = await gallery()
  assert.ok(found.names.every((name) => /_taged_.*开心/.test(name)), found.names.join())
  await shot(app, 'journey-3-pinyin')
})

test('Ctrl+C copies the selected picture and another program reads it back', async () => {
  pressKey(win, 'Right')
  await waitUntil(async () => (await gallery()).selected === 1)
  pressKey(win, 'ctrl+c')
  await waitUntil(async () => (await gallery()).copy === '复制成功')
  assert.match(readSelection('TARGETS').toString(), /image\/png/)
  assert.deepEqual(pngSize(readSelection('image/png')), [160, 160])
  await waitUntil(async () => (await gallery()).copy === null, { timeout: 5000 })
})

test('deleting a tag in the tag management view takes it off every picture', async () => {
  await openView(app, '/tags')
  const tagNames = () => app.execute(`return [...document.querySelectorAll('.tag-name')].map((n) => n.textContent)`)
  await waitUntil(async () => (await tagNames()).includes('funny'))
  await clickFound(
    app,
    `return [...document.querySelectorAll('.tag-item')]
       .find((item) => item.querySelector('.tag-name').textContent === 'funny')?.querySelector('.tag-delete') ?? null`,
  )
  await waitUntil(async () => !(await tagNames()).includes('funny'))
  await waitUntil(() => !vocabularyFile().includes('funny'))
  await waitUntil(() => !onDisk().some((name) => name.includes('funny')), { timeout: 20000 })
  assert.deepEqual(onDisk(), expectedOnDisk('funny'))
  await shot(app, 'journey-4-tags')
})

test('closing the window ends the application; the next start remembers folder and vocabulary', async () => {
  const vocabulary = await app.execute(`return [...document.querySelectorAll('.tag-name')].map((n) => n.textContent)`)
  await closeWindow(win)
  const status = join(home, 'exit-status')
  await waitUntil(() => existsSync(status), { timeout: 20000 })
  assert.equal(readFileSync(status, 'utf8'), '0\n')
  await waitUntil(() => windowsNamed(TITLE).length === 0)
  await app.quit()
  rmSync(status)

  app = await start()
  const again = await waitUntil(async () => {
    const shown = await shell()
    return !shown.loading && shown.path === '/gallery' && shown
  })
  assert.equal(again.folder, folder)
  assert.equal(again.welcome, null)
  await waitUntil(async () => (await gallery()).names.length === 6)
  win = await mainWindow()
  await shot(app, 'journey-5-again')

  await openView(app, '/tags')
  const remembered = await waitUntil(async () => {
    const shown = await app.execute(`return [...document.querySelectorAll('.tag-name')].map((n) => n.textContent)`)
    return shown.length > 0 && shown
  })
  assert.deepEqual(remembered, vocabulary)
  assert.ok(remembered.includes('开心') && remembered.includes('cat') && !remembered.includes('funny'))

  // the tags live in the file names, so the search finds them again
  await openView(app, '/gallery')
  await search('cat')
  await waitUntil(async () => (await gallery()).result === '找到 2 个结果')
})
