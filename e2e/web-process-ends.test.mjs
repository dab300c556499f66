// The page's web process ending: the window loads the page again, but a page that keeps failing
// ends in a message box and a non-zero exit rather than in a loop of reloads.
import assert from 'node:assert/strict'
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs'
import { createServer } from 'node:http'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { after, before, test } from 'node:test'

import { App, UPDATE_SERVER_PORT, processesUnder, statusNotingBinary } from './lib/app.mjs'
import { pressKey, windowsNamed } from './lib/fixtures.mjs'
import { TITLE, mainWindow } from './lib/page.mjs'
import { waitUntil } from './lib/wait.mjs'

const home = mkdtempSync(join(tmpdir(), 'meme-web-process-'))
let app
let server
// each page load asks the update server once: the count of pages that have started
let pagesStarted = 0

before(async () => {
  server = createServer((req, res) => {
    pagesStarted++
    res.writeHead(404).end()
  })
  await new Promise((done) => server.listen(UPDATE_SERVER_PORT, '127.0.0.1', done))
  app = await App.start({ home, binary: statusNotingBinary })
})
after(async () => {
  await app?.quit()
  server?.close()
  rmSync(home, { recursive: true, force: true, maxRetries: 5 })
})

/** The web processes this test's application started (the driver's descendants only). */
function webProcesses() {
  return processesUnder(app.driver.pid)
    .filter((p) => p.command.startsWith('WebKitWebProces'))
    .map((p) => p.pid)
}

/** Ends the page's web processes once its `pages`-th load has started; answers their ids. */
async function endWebProcess(pages) {
  await waitUntil(() => pagesStarted >= pages, { timeout: 30000 })
  const before = await waitUntil(() => webProcesses().length > 0 && webProcesses())
  for (const pid of before) process.kill(pid, 'SIGKILL')
  return before
}

test('three ends within a minute are reloaded; the fourth ends in a message box and exit 101', async () => {
  const main = await mainWindow()
  for (let pages = 1; pages <= 3; pages++) await endWebProcess(pages)

  await endWebProcess(4)
  const [box] = await waitUntil(() => {
    const others = windowsNamed(TITLE).filter((id) => id !== main)
    return others.length > 0 && others
  })
  assert.equal(existsSync(join(home, 'exit-status')), false, 'the box waits for the user')
  pressKey(box, 'Return')
  await waitUntil(() => existsSync(join(home, 'exit-status')))
  assert.equal(readFileSync(join(home, 'exit-status'), 'utf8').trim(), '101')
})
