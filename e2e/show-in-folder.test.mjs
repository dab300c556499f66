// 在文件夹中显示 in the preview: the desktop's file manager is asked over the session bus to show
// the picture selected.
import assert from 'node:assert/strict'
import { pathToFileURL } from 'node:url'
import { join } from 'node:path'
import { after, before, test } from 'node:test'

import { App } from './lib/app.mjs'
import { startFileManager } from './lib/desktop.mjs'
import { click, startWithPictures } from './lib/page.mjs'
import { waitUntil } from './lib/wait.mjs'

let app
let fileManager

before(async () => {
  fileManager = await startFileManager()
  app = await App.start({ env: { DBUS_SESSION_BUS_ADDRESS: fileManager.address } })
})
after(async () => {
  await app?.quit()
  await fileManager?.close()
})

test('the preview’s 在文件夹中显示 has the file manager show the picture selected', async () => {
  const { folder } = await startWithPictures(app, ['猫 #1.png'])
  await waitUntil(() => app.execute(`return document.querySelectorAll('.emoji-cell').length === 1`))
  await app.execute(
    `document.querySelector('.emoji-cell').dispatchEvent(new MouseEvent('dblclick', { bubbles: true }))`,
  )
  await click(app, '.modal-reveal', '在文件夹中显示')
  const shown = `show ${pathToFileURL(join(folder, '猫 #1.png')).href}`
  await waitUntil(() => fileManager.lines.includes(shown)).catch(() => {})
  assert.deepEqual(fileManager.lines, ['ready', shown])
})
