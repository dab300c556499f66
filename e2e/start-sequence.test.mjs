import assert from 'node:assert/strict'
import { mkdirSync } from 'node:fs'
import { join } from 'node:path'
import { after, before, test } from 'node:test'

import { APP_VERSION, App, START_PAGE } from './lib/app.mjs'
import { CHOOSER_TITLE, chooseFolder, pressKey, windowsNamed } from './lib/fixtures.mjs'
import { waitUntil } from './lib/wait.mjs'

let app

before(async () => {
  app = await App.start()
})
after(async () => {
  await app?.quit()
})

/** What the shell shows once its start sequence has ended. */
function shell() {
  return waitUntil(() =>
    app.execute(`
      if (document.querySelector('.loading-spinner')) return null
      const view = document.querySelector('.main-content > :not(footer)')
      if (!view) return null
      return {
        path: location.pathname,
        welcome: document.querySelector('.welcome-title')?.textContent ?? null,
        folder: document.querySelector('.sidebar-path')?.textContent.trim() ?? null,
        version: document.querySelector('.version-label')?.textContent.trim(),
        primary: [...document.querySelectorAll('.sidebar-nav .ow-btn-wrapper--primary')].map(
          (b) => b.textContent.trim()),
      }`),
  )
}

test('a first start shows the welcome page and no folder under the sidebar title', async () => {
  assert.deepEqual(await shell(), {
    path: '/',
    welcome: '表情包管理器',
    folder: null,
    version: `v${APP_VERSION}`,
    primary: [],
  })
  // The default vocabulary was installed and saved on the way.
  const tags = await app.invoke('load_tags')
  assert.equal(tags.value.length, 24)
  assert.equal(tags.value[0], '开心')
})

test('the welcome button: a cancelled chooser stays, a chosen folder opens the tagging view', async () => {
  const folder = join(app.home, '表情 包')
  mkdirSync(folder)
  const chooser = async () => {
    await app.send('POST', `/element/${await app.findElement('.welcome-view .ow-btn')}/click`, {})
    const [id] = await waitUntil(() => windowsNamed(CHOOSER_TITLE).length === 1 && windowsNamed(CHOOSER_TITLE))
    return id
  }

  pressKey(await chooser(), 'Escape')
  await waitUntil(() => windowsNamed(CHOOSER_TITLE).length === 0)
  assert.equal((await shell()).path, '/')
  assert.deepEqual(await app.invoke('load_settings'), { ok: true, value: null })

  await chooseFolder(await chooser(), folder)
  await waitUntil(() => app.execute('return location.pathname === "/tagging"'))
  assert.equal((await shell()).folder, folder)
  assert.deepEqual(await app.invoke('load_settings'), { ok: true, value: folder })
})

test('with a saved folder the start opens the search view', async () => {
  const folder = join(app.home, '我的 表情包')
  mkdirSync(folder)
  assert.deepEqual(await app.invoke('save_settings', { folderPath: folder }), {
    ok: true,
    value: null,
  })
  await app.navigate(START_PAGE) // a new page runs the start sequence again
  const shown = await shell()
  assert.equal(shown.path, '/gallery')
  assert.equal(shown.folder, folder)
  assert.equal(shown.welcome, null)
  assert.deepEqual(shown.primary, ['🔍 搜索'])
})
