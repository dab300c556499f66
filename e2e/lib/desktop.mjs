// The desktop around the application, for the tests of global keys, focus, minimising and drags:
// a window manager, another program's window that holds the focus or takes a drop, the clipboard
// as another program reads it, the pointer.
import { execFileSync, spawn, spawnSync } from 'node:child_process'
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'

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

/** The file URL a copied picture's HTML carries: every byte but A-Z a-z 0-9 - . _ ~ encoded. */
export function clipboardFileUrl(path) {
  const encode = (part) =>
    encodeURIComponent(part).replace(/[!'()*]/g, (c) => `%${c.charCodeAt(0).toString(16).toUpperCase()}`)
  return 'file://' + path.split('/').map(encode).join('/')
}

/** What the clipboard's owner answers for `target`, as bytes. */
export function clipboardBytes(target) {
  return execFileSync('xclip', ['-selection', 'clipboard', '-t', target, '-o'], { timeout: 10000 })
}

/**
 * Builds and opens lib/drop-target.c, another program's window at `x`, `y` of the screen that
 * takes dropped files; answers { lines, close }: what it printed so far ("ready", "motion",
 * "drop URI"), and the function that ends it.
 */
export async function openDropTarget({ x, y, width, height }) {
  const build = mkdtempSync(join(tmpdir(), 'meme-drop-target-'))
  const program = join(build, 'drop-target')
  const flags = run('pkg-config', ['--cflags', '--libs', 'gtk+-3.0']).trim().split(/\s+/)
  run('cc', ['-O0', '-o', program, new URL('./drop-target.c', import.meta.url).pathname, ...flags], {
    timeout: 120000,
  })
  const target = spawn(program, [x, y, width, height].map(String), { stdio: ['ignore', 'pipe', 'inherit'] })
  const lines = []
  let partial = ''
  target.stdout.on('data', (chunk) => {
    const text = partial + chunk.toString('utf8')
    const parts = text.split('\n')
    partial = parts.pop()
    lines.push(...parts)
  })
  const exited = new Promise((done) => target.once('exit', done))
  await waitUntil(() => {
    if (target.exitCode !== null) throw new Error(`drop-target ended with ${target.exitCode}`)
    return lines.includes('ready') && windowIds('drop-target')?.length > 0
  })
  return {
    lines,
    close: async () => {
      target.kill('SIGKILL')
      await exited
      rmSync(build, { recursive: true, force: true })
    },
  }
}

/** Where the window `id` lies on the screen: { x, y, width, height }. */
export function windowGeometry(id) {
  const shell = run('xdotool', ['getwindowgeometry', '--shell', id])
  const value = (key) => Number(shell.match(new RegExp(`^${key}=(\\d+)`, 'm'))[1])
  return { x: value('X'), y: value('Y'), width: value('WIDTH'), height: value('HEIGHT') }
}

/** Moves the pointer to `x`, `y` of the screen. */
export function movePointer(x, y) {
  run('xdotool', ['mousemove', String(Math.round(x)), String(Math.round(y))])
}

/** Presses (`down`) or releases the primary mouse button where the pointer is. */
export function primaryButton(down) {
  run('xdotool', [down ? 'mousedown' : 'mouseup', '1'])
}

/**
 * Writes what the screen shows to the PNG file `path`, as the X server holds it: all of it, or
 * the `region` { window, x, y, width, height } of the window `window` (its X id), measured
 * from the window's own origin.
 */
export function screenshot(path, region) {
  if (!region) return run('import', ['-window', 'root', path])
  const { window, x, y, width, height } = region
  run('import', ['-window', window, '-crop', `${width}x${height}+${x}+${y}`, '+repage', path])
}

/** How many pixels differ between the screenshots `a` and `b`. */
export function pixelsChanged(a, b) {
  // compare prints the count on stderr and exits 1 when the pictures differ
  const compared = spawnSync('compare', ['-metric', 'AE', a, b, 'null:'], { encoding: 'utf8', timeout: 30000 })
  const count = Number.parseFloat(compared.stderr)
  if (compared.status > 1 || Number.isNaN(count)) throw new Error(`compare failed: ${compared.stderr}`)
  return count
}

/**
 * A session bus of the test's own with lib/file-manager.c on it, a stand-in for the desktop's
 * file manager; answers { address, lines, close }: the bus's address for the application's
 * DBUS_SESSION_BUS_ADDRESS, what the file manager printed so far ("ready", "show URI"), and the
 * function that ends both.
 */
export async function startFileManager() {
  const build = mkdtempSync(join(tmpdir(), 'meme-file-manager-'))
  const program = join(build, 'file-manager')
  const flags = run('pkg-config', ['--cflags', '--libs', 'gio-2.0']).trim().split(/\s+/)
  run('cc', ['-O0', '-o', program, new URL('./file-manager.c', import.meta.url).pathname, ...flags], {
    timeout: 120000,
  })
  // a session bus that starts no services: the accessibility bus and its kin stay away
  const config = join(build, 'bus.conf')
  writeFileSync(
    config,
    `<busconfig><type>session</type><listen>unix:tmpdir=${build}</listen><auth>EXTERNAL</auth>
     <policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/>
     <allow own="*"/></policy></busconfig>`,
  )
  const bus = spawn('dbus-daemon', [`--config-file=${config}`, '--nofork', '--print-address'], {
    stdio: ['ignore', 'pipe', 'inherit'],
  })
  let address = ''
  bus.stdout.on('data', (chunk) => (address += chunk.toString('utf8')))
  await waitUntil(() => address.includes('\n'))
  address = address.trim()
  const manager = spawn(program, [], {
    env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: address },
    stdio: ['ignore', 'pipe', 'inherit'],
  })
  const lines = []
  manager.stdout.on('data', (chunk) => lines.push(...chunk.toString('utf8').split('\n').filter(Boolean)))
  await waitUntil(() => {
    if (manager.exitCode !== null) throw new Error(`file-manager ended with ${manager.exitCode}`)
    return lines.includes('ready')
  })
  return {
    address,
    lines,
    close: async () => {
      for (const child of [manager, bus]) {
        const exited = new Promise((done) => child.once('exit', done))
        child.kill('SIGKILL')
        await exited
      }
      rmSync(build, { recursive: true, force: true })
    },
  }
}
