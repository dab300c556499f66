// One program, at hand all day: a second start brings the running window forward and ends, a
// start after the first has ended becomes the program, and with the tray setting on the window
// closes into the tray, from where the shortcut and the tray menu bring it back.
import assert from 'node:assert/strict'
import { spawn } from 'node:child_process'
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { after, before, test } from 'node:test'

import { App, appBinary, freshEnvironment } from './lib/app.mjs'
import { activeWindow, isMinimized, openFocusHolder, pressGlobally, startWindowManager } from './lib/desktop.mjs'
import { windowsNamed, xdotool } from './lib/fixtures.mjs'
import { startSessionBus } from './lib/input-method.mjs'
import { click, mainWindow, shot, TITLE } from './lib/page.mjs'
import { clickTrayMenu, startTrayHost, trayMenu } from './lib/tray.mjs'
import { sleep, waitUntil } from './lib/wait.mjs'

let stopWindowManager

before(async () => {
  stopWindowManager = await startWindowManager()
})
after(async () => {
  await stopWindowManager?.()
})

/** Starts the program itself, as a launcher does, in the environment of the user at `home`. */
function startProgram(home, env = {}, args = []) {
  const child = spawn(appBinary, args, { env: { ...freshEnvironment(home), ...env }, stdio: ['ignore', 'ignore', 'pipe'] })
  let stderr = ''
  child.stderr.on('data', (chunk) => (stderr += chunk.toString('utf8')))
  const exited = new Promise((done) => child.once('exit', (code, signal) => done({ code, signal })))
  return {
    child,
    exited,
    stderr: () => stderr,
    stop: async () => {
      child.kill('SIGKILL')
      await exited
    },
  }
}

function running(pid) {
  try {
    process.kill(pid, 0)
    return true
  } catch {
    return false
  }
}

const windowPid = (id) => Number(xdotool('getwindowpid', id).trim())

async function endsWithin(started, ms) {
  return Promise.race([started.exited, sleep(ms).then(() => null)])
}

// bus: a session bus of the test's own, where the program owns its name; none: the socket in
// the test's own runtime folder.
for (const where of ['socket', 'bus']) {
  test(`a second start brings the running window forward and ends with 0 (${where})`, async () => {
    const bus = where === 'bus' ? await startSessionBus() : null
    const env = bus ? { DBUS_SESSION_BUS_ADDRESS: bus.address } : {}
    const app = await App.start({ env }).catch(async (error) => {
      await bus?.stop()
      throw error
    })
    try {
      const window = await mainWindow()
      xdotool('windowminimize', '--sync', window)
      await waitUntil(() => isMinimized(window))
      const holder = await openFocusHolder('focus-holder')
      try {
        const second = startProgram(app.home, env)
        const ended = await endsWithin(second, 10000)
        if (!ended) await second.stop()
        assert.deepEqual(ended, { code: 0, signal: null }, second.stderr())
        await waitUntil(() => activeWindow() === window && !isMinimized(window))
        assert.deepEqual(windowsNamed(TITLE), [window])
        // the second start took nothing: the shortcut is still the first one's
        assert.doesNotMatch(second.stderr(), /global shortcut/)
        xdotool('windowminimize', '--sync', window)
        await waitUntil(() => isMinimized(window))
        pressGlobally('ctrl+alt+m')
        await waitUntil(() => activeWindow() === window && !isMinimized(window))
      } finally {
        holder.close()
      }
    } finally {
      await app.quit()
      await bus?.stop()
    }
  })

  test(`a start after the first has ended becomes the program (${where})`, async () => {
    const bus = where === 'bus' ? await startSessionBus() : null
    const env = bus ? { DBUS_SESSION_BUS_ADDRESS: bus.address } : {}
    const app = await App.start({ env }).catch(async (error) => {
      await bus?.stop()
      throw error
    })
    const home = app.home
    app.ownsHome = false
    let first = null
    let later = null
    try {
      const window = await mainWindow()
      const pid = windowPid(window)
      if (where === 'socket') {
        // killed: its socket and lock stay behind, and the lock is free
        process.kill(pid, 'SIGKILL')
        await waitUntil(() => !running(pid))
        assert.ok(existsSync(join(home, 'runtime/com.nuonuo.app.socket')))
      } else {
        // closed, and started again at once, while the first is still ending
        const quitting = app.quit()
        first = startProgram(home, env)
        await quitting
      }
      first ??= startProgram(home, env)
      const [window2] = await waitUntil(() => windowsNamed(TITLE).length === 1 && windowsNamed(TITLE))
      // (X may give the new window the old one's id)
      assert.equal(windowPid(window2), first.child.pid)
      assert.equal(await endsWithin(first, 1000), null, `the new program ended: ${first.stderr()}`)
      // and it is the program now: a further start hands over to it
      later = startProgram(home, env)
      assert.deepEqual(await endsWithin(later, 10000), { code: 0, signal: null }, later.stderr())
      assert.deepEqual(windowsNamed(TITLE), [window2])
    } finally {
      await later?.stop()
      await first?.stop()
      await app.quit()
      await bus?.stop()
      rmSync(home, { recursive: true, force: true })
    }
  })
}

function desktopSettingsFile(app) {
  return JSON.parse(readFileSync(join(app.home, 'data/com.nuonuo.app/desktop_settings.json'), 'utf8'))
}

async function settingsPanel(app) {
  await click(app, '.settings-toggle .ow-btn')
  await waitUntil(() => app.execute(`return !!document.querySelector('[data-setting="closeToTray"]')`))
  return app.execute(`return {
    text: document.querySelector('.desktop-settings').textContent,
    trayDisabled: document.querySelector('[data-setting="closeToTray"]').disabled,
  }`)
}

test('without a tray the setting says so, stays off, and closing the window ends the program', async () => {
  const app = await App.start()
  try {
    const panel = await settingsPanel(app)
    assert.ok(panel.trayDisabled)
    assert.match(panel.text, /当前桌面没有托盘，关闭窗口会退出程序/)
    await shot(app, 'desktop-settings-without-tray')
    // saved on by another build or by hand: still no tray, so the close ends the program
    const saved = await app.invoke('save_desktop_settings', { closeToTray: true, startAtLogin: false })
    assert.deepEqual(saved, { ok: true, value: { closeToTray: true, startAtLogin: false, trayAvailable: false } })
    const window = await mainWindow()
    const pid = windowPid(window)
    xdotool('windowactivate', '--sync', window)
    pressGlobally('alt+F4')
    await waitUntil(() => !running(pid))
  } finally {
    await app.quit()
  }
})

test('with the setting on, the window closes into the tray; the shortcut and the tray menu bring it back', async () => {
  const bus = await startSessionBus()
  let tray = null
  let app = null
  try {
    tray = await startTrayHost(bus.address)
    const env = { DBUS_SESSION_BUS_ADDRESS: bus.address }
    app = await App.start({ env })
    const window = await mainWindow()
    const pid = windowPid(window)
    const panel = await settingsPanel(app)
    assert.equal(panel.trayDisabled, false)
    await click(app, '[data-setting="closeToTray"]')
    await waitUntil(() => existsSync(join(app.home, 'data/com.nuonuo.app/desktop_settings.json')))
    assert.deepEqual(desktopSettingsFile(app), { close_to_tray: true, start_at_login: false })
    await shot(app, 'desktop-settings')
    const [item] = await waitUntil(() => tray.items().length > 0 && tray.items())
    assert.deepEqual(
      trayMenu(bus.address, item).entries.map((e) => e.label),
      ['显示窗口', '退出'],
    )

    const closeIntoTray = async () => {
      xdotool('windowactivate', '--sync', window)
      pressGlobally('alt+F4')
      await waitUntil(() => windowsNamed(TITLE).length === 0)
      await sleep(300)
      assert.ok(running(pid), 'the program ended instead of staying in the tray')
    }
    await closeIntoTray()
    const holder = await openFocusHolder('focus-holder')
    try {
      pressGlobally('ctrl+alt+m')
      await waitUntil(() => activeWindow() === window)
      assert.deepEqual(windowsNamed(TITLE), [window])

      await closeIntoTray()
      clickTrayMenu(bus.address, item, '显示窗口')
      await waitUntil(() => windowsNamed(TITLE).includes(window) && activeWindow() === window)

      // a second start while the window is in the tray brings it out too
      await closeIntoTray()
      const second = startProgram(app.home, env)
      assert.deepEqual(await endsWithin(second, 10000), { code: 0, signal: null }, second.stderr())
      await waitUntil(() => windowsNamed(TITLE).includes(window))
    } finally {
      holder.close()
    }
    clickTrayMenu(bus.address, item, '退出')
    await waitUntil(() => !running(pid))
  } finally {
    await app?.quit()
    await tray?.stop()
    await bus.stop()
  }
})

test('a start at login (--hidden) waits in the tray, or minimised where there is none', async () => {
  const bus = await startSessionBus()
  let tray = null
  let started = null
  let bare = null
  const home = mkdtempSync(join(tmpdir(), 'meme-e2e-'))
  try {
    tray = await startTrayHost(bus.address)
    started = startProgram(home, { DBUS_SESSION_BUS_ADDRESS: bus.address }, ['--hidden'])
    const [item] = await waitUntil(() => tray.items().length > 0 && tray.items())
    await sleep(500)
    assert.deepEqual(windowsNamed(TITLE), [])
    clickTrayMenu(bus.address, item, '显示窗口')
    const [window] = await waitUntil(() => windowsNamed(TITLE).length === 1 && windowsNamed(TITLE))
    assert.equal(windowPid(window), started.child.pid)
    await started.stop()

    // no session bus, so no tray: the window opens minimised
    bare = startProgram(home, {}, ['--hidden'])
    const id = await waitUntil(() => {
      try {
        const ids = xdotool('search', '--name', `^${TITLE}$`).split('\n').filter(Boolean)
        return ids.find((w) => windowPid(w) === bare.child.pid && isMinimized(w)) ?? false
      } catch {
        return false // none yet: xdotool exits 1
      }
    }).catch(() => null)
    assert.ok(id, 'no minimised window')
  } finally {
    await bare?.stop()
    await started?.stop()
    await tray?.stop()
    await bus.stop()
    rmSync(home, { recursive: true, force: true })
  }
})
