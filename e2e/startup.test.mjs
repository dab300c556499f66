import assert from 'node:assert/strict'
import { spawnSync } from 'node:child_process'
import { test } from 'node:test'

import { appBinary } from './lib/app.mjs'

test('without a display the application exits with status 101 and says why', () => {
  const env = { ...process.env }
  delete env.DISPLAY
  delete env.WAYLAND_DISPLAY
  const run = spawnSync(appBinary, [], { env, encoding: 'utf8', timeout: 30000, killSignal: 'SIGKILL' })
  assert.equal(run.status, 101)
  assert.match(run.stderr, /^error while running the application: .*display/m)
})
