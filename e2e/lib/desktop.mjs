// The desktop around the application, for the tests of global keys, focus and minimising: a
// window manager, another program's window that holds the focus, the clipboard as another
// program reads it.
import { execFileSync, spawn } from 'node:child_process'

import { waitUntil } from './wait.mjs'

function run(program, args, options = {}) {
  return execFileSync(program, args, { encoding: 'utf8', timeout: 10000, ...options })
}

/**
 * Starts a window manager (Openbox: click to focus, minimising, the EWMH properties xdotool and
 * xprop read) on the test's display; answers the function that stops it. The private Xvfb
 * server has none, and focus and minimising mean little without one.
 */
export async function startWindowManager() {
  const manager = spawn('openbox', ['--sm-disable'], { stdio: 'ignore' })
  const exited = new Promise((done) => manager.once('exit', done))
  await waitUntil(() => {
    if (manager.exitCode !== null) throw new Error(`openbox ended with ${manager.exitCode}`)
    return /window id/.test(run('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK']))
  })
  return async () => {
    manager.kill('SIGKILL')
    await exited
  }
}

/** Opens another program's window titled `title` and gives it the focus; answers its X id. */
export async function openFocusHolder(title) {
  const holder = spawn('xmessage', ['-title', title, '-center', 'another program'], { stdio: 'ignore' })
  const [id] = await waitUntil(() => windowIds(title))
  run('xdotool', ['windowactivate', '--sync', id])
  await waitUntil(() => activeWindow() === id)
  return { id, close: () => holder.kill('SIGKILL') }
}

function windowIds(title) {
  try {
    return run('xdotool', ['search', '--onlyvisible', '--name', `^${title}$`]).split('\n').filter(Boolean)
  } catch {
    return null // xdotool exits 1 when nothing matches
  }
}

/** The X id of the window the window manager has active, as a decimal text. */
export function activeWindow() {
  try {
    return run('xdotool', ['getactivewindow']).trim()
  } catch {
    return null
  }
}

/** Whether the window `id` is minimised: hidden in the window manager's state. */
export function isMinimized(id) {
  return run('xprop', ['-id', id, '_NET_WM_STATE']).includes('_NET_WM_STATE_HIDDEN')
}

/** Presses `keys` on whatever window has the focus, as a user at the keyboard does. */
export function pressGlobally(keys) {
  run('xdotool', ['key', '--clearmodifiers', keys])
}

/** The clipboard's targets, in the order its owner lists them. */
export function clipboardTargets() {
  return run('xclip', ['-selection', 'clipboard', '-t', 'TARGETS', '-o']).split('\n').filter(Boolean)
}

/** What the clipboard's owner answers for `target`, as bytes. */
export function clipboardBytes(target) {
  return execFileSync('xclip', ['-selection', 'clipboard', '-t', target, '-o'], { timeout: 10000 })
}
