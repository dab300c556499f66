import assert from 'node:assert/strict'
import { mkdirSync } from 'node:fs'
import { join } from 'node:path'
import { after, before, test } from 'node:test'

import { App, START_PAGE } from './lib/app.mjs'
import { CHOOSER_TITLE, chooseHomeFolder, pressKey, windowsNamed } from './lib/fixtures.mjs'

const TITLE = '糯糯表情包管理器'
let app
let mainWindow

before(async () => {
  app = await App.start()
  await app.navigate(START_PAGE)
  ;[mainWindow] = await app.waitFor(() => windowsNamed(TITLE))
})
after(async () => {
  await app?.quit()
})

const boxesOpen = () => windowsNamed(TITLE).filter((id) => id !== mainWindow)

test('alert shows a native message box and the page does not wait for it', async () => {
  assert.deepEqual(boxesOpen(), [])
  const returned = await app.execute('return alert("加载文件失败，请重试")')
  assert.equal(returned, null)
  const [box] = await app.waitFor(() => boxesOpen().length === 1 && boxesOpen())
  // the page goes on while the box is open
  assert.equal((await app.invoke('get_app_version')).value, '0.0.9')
  pressKey(box, 'Return')
  await app.waitFor(() => boxesOpen().length === 0)
})

test('confirm resolves to the button chosen in its box', async () => {
  for (const [key, chosen] of [
    ['Return', true],
    ['Escape', false],
  ]) {
    await app.execute('window.__choice = window.confirm("删除这个标签？")')
    const [box] = await app.waitFor(() => boxesOpen().length === 1 && boxesOpen())
    pressKey(box, key)
    assert.equal(await app.evaluate('return await window.__choice'), chosen, key)
    await app.waitFor(() => boxesOpen().length === 0)
  }
})

test('select_folder answers null when its chooser is dismissed; the window stays usable', async () => {
  await app.execute(`
    const ask = () => window.webkit.messageHandlers.ipc
      .postMessage(JSON.stringify({ cmd: 'select_folder', args: {} }))
      .then((reply) => JSON.parse(reply), (error) => 'rejected: ' + error)
    window.__picks = [ask(), ask()]`)
  // each call opens its own chooser, and neither blocks the page or the other commands
  const choosers = await app.waitFor(() => windowsNamed(CHOOSER_TITLE).length === 2 && windowsNamed(CHOOSER_TITLE))
  assert.equal((await app.invoke('get_app_version')).value, '0.0.9')
  for (const chooser of choosers) pressKey(chooser, 'Escape')
  assert.deepEqual(await app.evaluate('return await Promise.all(window.__picks)'), [null, null])
  await app.waitFor(() => windowsNamed(CHOOSER_TITLE).length === 0)
})

test('select_folder answers the path of the folder chosen', async () => {
  const chosen = join(app.home, '我的 表情包 #1')
  mkdirSync(chosen)
  await app.execute(`
    window.__pick = window.webkit.messageHandlers.ipc
      .postMessage(JSON.stringify({ cmd: 'select_folder', args: {} }))
      .then((reply) => JSON.parse(reply), (error) => 'rejected: ' + error)`)
  const [chooser] = await app.waitFor(() => windowsNamed(CHOOSER_TITLE).length === 1 && windowsNamed(CHOOSER_TITLE))
  await chooseHomeFolder(chooser, '我的 表情包 #1')
  assert.equal(await app.evaluate('return await window.__pick'), chosen)
})
