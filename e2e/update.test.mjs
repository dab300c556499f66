import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { existsSync, readFileSync, writeFileSync } from 'node:fs'
import { createServer } from 'node:http'
import { join, resolve } from 'node:path'
import { after, before, test } from 'node:test'
import { fileURLToPath } from 'node:url'

import { App, UPDATE_SERVER_PORT, statusNotingBinary } from './lib/app.mjs'
import { sleep, waitUntil } from './lib/wait.mjs'

// The test build's signing key.
const repo = resolve(fileURLToPath(new URL('..', import.meta.url)))
const TEST_KEY = join(repo, 'tests/data/test_update_key.pem')

let server
let app
let installer
const requests = []

/** A signed installer of about 4 MB that notes in $HOME that it ran, and with how many arguments. */
function signedInstaller(folder) {
  const script = join(folder, 'setup.sh')
  writeFileSync(script, '#!/bin/sh\necho "$#" > "$HOME/installer-ran"\nexit 0\n' + '#'.repeat(4 << 20) + '\n')
  execFileSync(join(repo, 'scripts/sign-installer'), [TEST_KEY, script, join(folder, 'setup.exe')])
  return readFileSync(join(folder, 'setup.exe'))
}

/** Serves the manifest and the installer, the installer slowly enough to watch it arrive. */
function startServer() {
  return new Promise((done, fail) => {
    const s = createServer(async (req, res) => {
      requests.push({ url: req.url, range: req.headers.range ?? null })
      if (req.url === '/software/nuonuo/linux-x86_64/latest.json') {
        res.writeHead(200, { 'content-type': 'application/json' })
        res.end(JSON.stringify({ version: '0.0.10', filename: 'setup.exe', size: installer.length }))
        return
      }
      if (req.url !== '/software/nuonuo/setup.exe') {
        res.writeHead(404).end()
        return
      }
      res.writeHead(200, { 'content-length': installer.length, 'content-type': 'application/octet-stream' })
      const chunk = 128 << 10
      for (let at = 0; at < installer.length && !res.destroyed; at += chunk) {
        res.write(installer.subarray(at, at + chunk))
        // a slow link on purpose: the application reports its progress at most every 100 ms
        await sleep(80)
      }
      res.end()
    })
    s.once('error', fail)
    s.listen(UPDATE_SERVER_PORT, '127.0.0.1', () => done(s))
  })
}

before(async () => {
  server = await startServer()
})
after(async () => {
  await app?.quit()
  server?.close()
})

test('a newer release shows " * " and a rising percentage; a click starts the installer and the app exits 0', async () => {
  app = await App.start({
    // Started through a shell that notes the application's exit status.
    binary: (home) => {
      installer = signedInstaller(home)
      return statusNotingBinary(home)
    },
  })

  const footer = () =>
    app.execute(`return {
      star: document.querySelector('.update-indicator')?.textContent ?? null,
      percent: document.querySelector('.download-progress')?.textContent ?? null,
    }`)
  const seen = []
  await waitUntil(
    async () => {
      const { star, percent } = await footer()
      if (percent !== null) seen.push(Number(/\((\d+)%\)/.exec(percent)?.[1]))
      return star === ' * ' && percent === null && seen.length > 0
    },
    { timeout: 60000, interval: 50 },
  )
  assert.ok(seen.every((p, i) => i === 0 || p >= seen[i - 1]), `percentages never fall: ${seen}`)
  assert.ok(new Set(seen).size >= 3, `the percentage rose while the installer arrived: ${seen}`)
  assert.ok(seen.at(-1) >= 90, `it came near 100: ${seen}`)

  const updates = join(app.home, 'data/com.nuonuo.app/updates')
  assert.ok(readFileSync(join(updates, 'update.exe')).equals(installer))
  assert.ok(!existsSync(join(updates, 'update_temp.exe')))
  assert.deepEqual(
    requests.map((r) => [r.url, r.range]),
    [
      ['/software/nuonuo/linux-x86_64/latest.json', null],
      ['/software/nuonuo/setup.exe', null],
    ],
  )

  // The click ends the application, so WebDriver's answer to it may never come.
  const star = await app.findElement('.update-indicator')
  app.send('POST', `/element/${star}/click`, {}).catch(() => {})
  const ran = join(app.home, 'installer-ran')
  const status = join(app.home, 'exit-status')
  await waitUntil(() => existsSync(ran) && existsSync(status), { timeout: 20000 })
  assert.equal(readFileSync(ran, 'utf8'), '0\n') // started with no arguments
  assert.equal(readFileSync(status, 'utf8'), '0\n')
})
