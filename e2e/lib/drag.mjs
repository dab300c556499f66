// Another program's drag onto the application's window: tests/desktop/drag_source (built beside
// the test program) drags a file or picture bytes, xdotool moves the mouse as a user would.
import { spawn } from 'node:child_process'
import { dirname, join } from 'node:path'

import { appBinary } from './app.mjs'
import { windowsNamed, xdotool } from './fixtures.mjs'
import { sleep, waitUntil } from './wait.mjs'

/** The drag source program of the build the test program belongs to. */
export const dragSourceBinary =
  process.env.MEME_DRAG_SOURCE ?? join(dirname(appBinary), '../../../../tests/desktop/drag_source')

/**
 * Drags `what` from another program's window at the screen's top left to the point (x, y) of
 * the screen and drops it there: `{ uri: PATH }` a file as a file manager drags it, `{ type, file }`
 * the bytes of `file` as `type`, as a browser drags a picture. Answers what the source saw:
 * "dropped" or "refused".
 */
export async function dragOnto(what, x, y) {
  const args = what.uri ? ['uri', what.uri] : [what.type, what.file]
  const source = spawn(dragSourceBinary, args, { stdio: ['ignore', 'pipe', 'inherit'] })
  let said = ''
  source.stdout.on('data', (chunk) => (said += chunk))
  const ended = new Promise((done) => source.once('exit', done))
  try {
    const [id] = await waitUntil(() => windowsNamed('drag-source').length > 0 && windowsNamed('drag-source'))
    xdotool('windowraise', id)
    // press, leave the drag threshold behind, then cross to the drop point in steps
    xdotool('mousemove', '--sync', '40', '40')
    xdotool('mousedown', '1')
    for (const [px, py] of [[60, 60], [90, 90], [x - 20, y - 20], [x - 10, y - 10], [x, y]]) {
      xdotool('mousemove', '--sync', String(px), String(py))
      await sleep(150) // paced on purpose: each motion is a round of drag messages
    }
    xdotool('mouseup', '1')
    await waitUntil(() => said.includes('\n'))
    return said.trim()
  } finally {
    source.kill('SIGKILL')
    await ended
  }
}
