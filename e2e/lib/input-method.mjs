// A real Chinese input method for the tests that type through one: fcitx5 with its pinyin
// engine on a session bus of the test's own, which the application's GTK module (im-fcitx5)
// talks to. Keys still go through the X server (lib/fixtures.mjs), as a user's do.
import { execFileSync, spawn } from 'node:child_process'
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'

import { processesUnder } from './app.mjs'
import { waitUntil } from './wait.mjs'

const gtkModules = '/usr/lib/x86_64-linux-gnu/gtk-3.0/3.0.0/immodules'

function onPath(program) {
  try {
    execFileSync('sh', ['-c', `command -v ${program}`], { stdio: 'ignore' })
    return true
  } catch {
    return false
  }
}

/**
 * Why fcitx5 with pinyin cannot run on this machine, or null when it can: the tests that need
 * it skip with this reason rather than pretend.
 */
export function fcitxMissing() {
  for (const program of ['fcitx5', 'dbus-daemon', 'gdbus'])
    if (!onPath(program)) return `${program} is not installed`
  if (!existsSync('/usr/share/fcitx5/addon/pinyin.conf')) return 'fcitx5 has no pinyin engine (fcitx5-chinese-addons)'
  if (!existsSync(join(gtkModules, 'im-fcitx5.so'))) return 'GTK has no fcitx5 module (fcitx5-frontend-gtk3)'
  return null
}

/**
 * A Chinese user's locale, zh_CN.UTF-8, compiled into a folder of the test's own (the machine
 * need not have it): answers { env, remove }, env being what the application needs to run in
 * it, or null with `reason` when the machine cannot make it.
 */
export function chineseLocale() {
  if (!onPath('localedef') || !existsSync('/usr/share/i18n/locales/zh_CN'))
    return { env: null, reason: 'glibc cannot compile the zh_CN locale here (localedef, locales)' }
  const folder = mkdtempSync(join(tmpdir(), 'meme-locale-'))
  execFileSync('localedef', ['-i', 'zh_CN', '-f', 'UTF-8', join(folder, 'zh_CN.UTF-8')], { timeout: 60000 })
  return {
    env: { LOCPATH: folder, LANG: 'zh_CN.UTF-8', LC_ALL: 'zh_CN.UTF-8' },
    remove: () => rmSync(folder, { recursive: true, force: true }),
  }
}

/** Starts a session bus of the test's own; answers { address, stop }. */
export async function startSessionBus() {
  const bus = spawn('dbus-daemon', ['--session', '--nofork', '--nopidfile', '--print-address=1'], {
    stdio: ['ignore', 'pipe', 'ignore'],
  })
  let printed = ''
  bus.stdout.on('data', (chunk) => (printed += chunk.toString('utf8')))
  const exited = new Promise((done) => bus.once('exit', done))
  const address = await waitUntil(() => {
    if (bus.exitCode !== null) throw new Error(`dbus-daemon ended with ${bus.exitCode}`)
    return printed.includes('\n') && printed.trim()
  })
  return {
    address,
    stop: async () => {
      // the services the bus started for its clients (the accessibility bus) end with it
      for (const { pid } of processesUnder(bus.pid)) {
        try {
          process.kill(pid, 'SIGKILL')
        } catch {
          // it ended meanwhile
        }
      }
      bus.kill('SIGKILL')
      await exited
    },
  }
}

function nameHasOwner(address, name) {
  try {
    const reply = execFileSync(
      'gdbus',
      ['call', '--address', address, '--dest', 'org.freedesktop.DBus', '--object-path', '/org/freedesktop/DBus',
        '--method', 'org.freedesktop.DBus.NameHasOwner', name],
      { encoding: 'utf8', timeout: 5000 },
    )
    return reply.includes('true')
  } catch {
    return false
  }
}

/**
 * Starts fcitx5 on the bus at `address` with pinyin the input method every window starts with
 * (its own configuration folder, removed by stop()); answers { stop }.
 */
export async function startFcitx(address) {
  const config = mkdtempSync(join(tmpdir(), 'meme-fcitx-'))
  mkdirSync(join(config, 'fcitx5'))
  writeFileSync(
    join(config, 'fcitx5/profile'),
    `[Groups/0]
Name=Default
Default Layout=us
DefaultIM=pinyin

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=pinyin
Layout=

[GroupOrder]
0=Default
`,
  )
  // on from the first key, as for a user who has switched it on
  writeFileSync(join(config, 'fcitx5/config'), '[Behavior]\nActiveByDefault=True\n')
  const daemon = spawn('fcitx5', ['--replace', '--keep'], {
    env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: address, XDG_CONFIG_HOME: config, XMODIFIERS: '@im=fcitx' },
    stdio: 'ignore',
  })
  const exited = new Promise((done) => daemon.once('exit', done))
  const stop = async () => {
    daemon.kill('SIGKILL')
    await exited
    rmSync(config, { recursive: true, force: true })
  }
  try {
    await waitUntil(() => {
      if (daemon.exitCode !== null) throw new Error(`fcitx5 ended with ${daemon.exitCode}`)
      return nameHasOwner(address, 'org.fcitx.Fcitx5')
    })
  } catch (error) {
    await stop()
    throw error
  }
  return { stop }
}

/** The environment an application needs to type through fcitx5 on the bus at `address`. */
export function fcitxEnvironment(address) {
  return { GTK_IM_MODULE: 'fcitx', XMODIFIERS: '@im=fcitx', DBUS_SESSION_BUS_ADDRESS: address }
}

/** The GTK input method modules (im-fcitx5, im-xim, ...) loaded in the application `app`. */
export function loadedInputMethodModules(app) {
  const program = processesUnder(app.driver.pid).find((p) => p.command.startsWith('nuonuo'))
  if (!program) throw new Error('the application is not running')
  const maps = readFileSync(`/proc/${program.pid}/maps`, 'utf8')
  return [...new Set(maps.match(/im-[a-z0-9-]+(?=\.so)/g) ?? [])].sort()
}
