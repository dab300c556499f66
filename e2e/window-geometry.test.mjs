// The main window's size, place and maximised state, kept in window.json across starts.
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { after, before, test } from 'node:test'

import { App } from './lib/app.mjs'
import { startWindowManager } from './lib/desktop.mjs'
import { mainWindow } from './lib/page.mjs'
import { waitUntil } from './lib/wait.mjs'

let home
let stopWindowManager

before(async () => {
  home = mkdtempSync(join(tmpdir(), 'meme-e2e-'))
  stopWindowManager = await startWindowManager()
})
after(async () => {
  await stopWindowManager?.()
  rmSync(home, { recursive: true, force: true })
})

const geometryFile = () => join(home, 'data/com.nuonuo.app/window.json')

async function windowState() {
  const id = await mainWindow()
  return execFileSync('xprop', ['-id', id, '_NET_WM_STATE'], { encoding: 'utf8' })
}

test('the window comes back where it was left and as large', async () => {
  let app = await App.start({ home })
  await app.send('POST', '/window/rect', { x: 140, y: 90, width: 1100, height: 700 })
  const left = await app.send('GET', '/window/rect')
  assert.equal(left.width, 1100)
  await app.quit()
  assert.equal(JSON.parse(readFileSync(geometryFile(), 'utf8')).width, 1100)

  app = await App.start({ home })
  try {
    assert.deepEqual(await app.send('GET', '/window/rect'), left)
  } finally {
    await app.quit()
  }
})

test('a maximised window is maximised again, and restores to where it was', async () => {
  let app = await App.start({ home })
  const normal = await app.send('GET', '/window/rect')
  await app.send('POST', '/window/maximize', {})
  await waitUntil(async () => (await windowState()).includes('_NET_WM_STATE_MAXIMIZED_VERT'))
  await app.quit()
  const kept = JSON.parse(readFileSync(geometryFile(), 'utf8'))
  assert.deepEqual(kept, { x: normal.x, y: normal.y, width: normal.width, height: normal.height, maximized: true })

  app = await App.start({ home })
  try {
    await waitUntil(async () => (await windowState()).includes('_NET_WM_STATE_MAXIMIZED_VERT'))
  } finally {
    await app.quit()
  }
})

test('a file that holds no geometry gives the first start’s window', async () => {
  writeFileSync(geometryFile(), '{"x": 10, "y": "ten"')
  const app = await App.start({ home })
  try {
    const rect = await app.send('GET', '/window/rect')
    assert.deepEqual([rect.width, rect.height], [1200, 800])
  } finally {
    await app.quit()
  }
})
