import assert from 'node:assert/strict'
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { after, before, test } from 'node:test'

import { APP_VERSION, App, START_PAGE } from './lib/app.mjs'
import { CHOOSER_TITLE, chooseFolder, pressKey, windowsNamed, xdotool } from './lib/fixtures.mjs'
import { TITLE, mainWindow as findMainWindow } from './lib/page.mjs'
import { waitUntil } from './lib/wait.mjs'

let app
let mainWindow
// the user's pictures folder, as the desktop's user-dirs.dirs names it
const home = mkdtempSync(join(tmpdir(), 'meme-e2e-'))
const pictures = join(home, '图片')

before(async () => {
  mkdirSync(pictures)
  mkdirSync(join(home, 'config'))
  writeFileSync(join(home, 'config', 'user-dirs.dirs'), 'XDG_PICTURES_DIR="$HOME/图片"\n')
  app = await App.start({ home })
  await app.navigate(START_PAGE)
  mainWindow = await findMainWindow()
})
after(async () => {
  await app?.quit()
  rmSync(home, { recursive: true, force: true })
})

const boxesOpen = () => windowsNamed(TITLE).filter((id) => id !== mainWindow)

test('alert shows a native message box and the page does not wait for it', async () => {
  assert.deepEqual(boxesOpen(), [])
  const returned = await app.execute('return alert("加载文件失败，请重试")')
  assert.equal(returned, null)
  const [box] = await waitUntil(() => boxesOpen().length === 1 && boxesOpen())
  // the page goes on while the box is open
  assert.equal((await app.invoke('get_app_version')).value, APP_VERSION)
  pressKey(box, 'Return')
  await waitUntil(() => boxesOpen().length === 0)
})

test('confirm resolves to the button chosen in its box', async () => {
  for (const [key, chosen] of [
    ['Return', true],
    ['Escape', false],
  ]) {
    await app.execute('window.__choice = window.confirm("删除这个标签？")')
    const [box] = await waitUntil(() => boxesOpen().length === 1 && boxesOpen())
    pressKey(box, key)
    assert.equal(await app.evaluate('return await window.__choice'), chosen, key)
    await waitUntil(() => boxesOpen().length === 0)
  }
})

test('select_folder answers null when its chooser is dismissed; the window stays usable', async () => {
  await app.execute(`
    const ask = () => window.webkit.messageHandlers.ipc
      .postMessage(JSON.stringify({ cmd: 'select_folder', args: {} }))
      .then((reply) => JSON.parse(reply), (error) => 'rejected: ' + error)
    window.__picks = [ask(), ask()]`)
  // each call opens its own chooser, and neither blocks the page or the other commands
  await waitUntil(() => windowsNamed(CHOOSER_TITLE).length === 2)
  assert.equal((await app.invoke('get_app_version')).value, APP_VERSION)
  // both are modal: the newest holds the input, so Escape closes them newest first
  for (const left of [1, 0]) {
    pressKey(windowsNamed(CHOOSER_TITLE)[0], 'Escape')
    await waitUntil(() => windowsNamed(CHOOSER_TITLE).length === left)
  }
  assert.deepEqual(await app.evaluate('return await Promise.all(window.__picks)'), [null, null])
  await waitUntil(() => windowsNamed(CHOOSER_TITLE).length === 0)
})

test('select_folder answers the path of the folder chosen', async () => {
  const chosen = join(app.home, '我的 表情包 #1')
  mkdirSync(chosen)
  await app.execute(`
    window.__pick = window.webkit.messageHandlers.ipc
      .postMessage(JSON.stringify({ cmd: 'select_folder', args: {} }))
      .then((reply) => JSON.parse(reply), (error) => 'rejected: ' + error)`)
  const [chooser] = await waitUntil(() => windowsNamed(CHOOSER_TITLE).length === 1 && windowsNamed(CHOOSER_TITLE))
  await chooseFolder(chooser, chosen)
  assert.equal(await app.evaluate('return await window.__pick'), chosen)
})

test('the chooser opens on the saved folder, else on the pictures folder, where 打开 chooses it at once', async () => {
  const saved = join(app.home, '我的 表情包')
  mkdirSync(saved)
  const pickAtOnce = async () => {
    await app.execute(`
      window.__pick = window.webkit.messageHandlers.ipc
        .postMessage(JSON.stringify({ cmd: 'select_folder', args: {} }))
        .then((reply) => JSON.parse(reply), (error) => 'rejected: ' + error)`)
    const [chooser] = await waitUntil(() => windowsNamed(CHOOSER_TITLE).length === 1 && windowsNamed(CHOOSER_TITLE))
    // the accept button alone: on the recent files it is greyed and nothing would be chosen
    pressKey(chooser, 'alt+o')
    try {
      await waitUntil(() => windowsNamed(CHOOSER_TITLE).length === 0, { timeout: 5000 })
    } finally {
      for (const left of windowsNamed(CHOOSER_TITLE)) pressKey(left, 'Escape')
    }
    return app.evaluate('return await window.__pick')
  }
  assert.equal(await pickAtOnce(), pictures)
  assert.equal((await app.invoke('save_settings', { folderPath: saved })).ok, true)
  assert.equal(await pickAtOnce(), saved)
  rmSync(saved, { recursive: true })
  assert.equal(await pickAtOnce(), pictures)
})

test('while the chooser of 更换文件夹 is open the window takes no clicks, and a second one opens none', async () => {
  // real clicks of the X server on the middle of a button, as a user's mouse makes them
  const clickOn = async (css, text) => {
    const [x, y] = await app.execute(
      `const found = [...document.querySelectorAll(arguments[0])].find((e) => e.textContent.includes(arguments[1]))
       const box = found.getBoundingClientRect()
       return [Math.round(box.x + box.width / 2), Math.round(box.y + box.height / 2)]`,
      css,
      text,
    )
    xdotool('mousemove', '--window', mainWindow, String(x), String(y), 'click', '1')
  }
  const path = () => app.execute('return location.pathname')
  await waitUntil(async () => (await path()) === '/')
  // the page notes each press that reaches it
  await app.execute(`window.__pressed = []
    addEventListener('mousedown', (e) => window.__pressed.push(e.target.closest('button')?.textContent.trim()), true)`)
  await clickOn('.sidebar-footer button', '更换文件夹')
  const [chooser] = await waitUntil(() => windowsNamed(CHOOSER_TITLE).length === 1 && windowsNamed(CHOOSER_TITLE))
  // no window manager here: the chooser opens over the sidebar unless moved off it
  xdotool('windowmove', '--sync', chooser, '400', '0')
  await clickOn('.sidebar-footer button', '更换文件夹')
  await clickOn('.sidebar-nav button', '标签管理')
  assert.equal(windowsNamed(CHOOSER_TITLE).length, 1)
  assert.equal(await path(), '/')
  pressKey(chooser, 'Escape')
  await waitUntil(() => windowsNamed(CHOOSER_TITLE).length === 0)
  await clickOn('.sidebar-nav button', '标签管理')
  await waitUntil(async () => (await path()) === '/tags')
  // presses reach the page in order: the two made while the chooser was open came to nothing
  const pressed = await app.execute('return window.__pressed')
  assert.deepEqual(
    pressed.map((text) => ['更换文件夹', '标签管理'].find((name) => text?.includes(name))),
    ['更换文件夹', '标签管理'],
    pressed.join(),
  )
  assert.equal(windowsNamed(CHOOSER_TITLE).length, 0)
})
