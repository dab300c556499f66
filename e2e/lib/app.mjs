// Starts the test build of the application through WebKitWebDriver and drives it with the W3C
// WebDriver protocol over fetch. Needs DISPLAY (e2e/run.sh provides an Xvfb server).
import { execFileSync, spawn } from 'node:child_process'
import { chmodSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { createRequire } from 'node:module'
import { createServer } from 'node:net'
import { tmpdir } from 'node:os'
import { join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'

import { waitUntil } from './wait.mjs'

const repo = resolve(fileURLToPath(new URL('../..', import.meta.url)))
export const appBinary =
  process.env.MEME_APP_BIN ?? join(repo, 'build/src/host/gtk/automation/nuonuo-meme')

/** The version get_app_version answers: project()'s in CMakeLists.txt, the one place it is kept. */
export const APP_VERSION = readFileSync(join(repo, 'CMakeLists.txt'), 'utf8').match(
  /^project\(\S+ VERSION (\S+)/m,
)[1]

export const START_PAGE = 'app://localhost/'
/** The test build's update server (its default MEME_UPDATE_BASE_URL), asked once per page load. */
export const UPDATE_SERVER_PORT = 47913
const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf'
let documentCount = 0

function freePort() {
  return new Promise((done, fail) => {
    const server = createServer()
    server.once('error', fail)
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address()
      server.close(() => done(port))
    })
  })
}

export class WebDriverError extends Error {}

/**
 * The page's command client, ui/bridge/client.ts as the page has it (compiled with the page's
 * esbuild), for scripts run in the page: `invokeCommand(name, args)` sends, decodes and rejects
 * with a failure's text exactly as the page does.
 */
export const PAGE_CLIENT = `${createRequire(join(repo, 'ui/package.json'))('esbuild')
  .buildSync({
    entryPoints: [join(repo, 'ui/bridge/client.ts')],
    bundle: true,
    format: 'iife',
    globalName: 'pageClient',
    target: 'es2022',
    write: false,
  })
  // its body runs inside the scripts' async functions, where a "use strict" may not stand
  .outputFiles[0].text.replace(/^\s*"use strict";/, '')}
  const { invokeCommand } = pageClient
`

/** The environment of an application whose user's folders all lie in `home`. */
export function freshEnvironment(home) {
  // The program runs once per session bus or runtime folder: the user's own (a desktop's
  // terminal has them) would hand each test's start to another program. A test that wants a bus
  // gives its own.
  const runtime = join(home, 'runtime')
  mkdirSync(runtime, { recursive: true, mode: 0o700 })
  const { DBUS_SESSION_BUS_ADDRESS: _userBus, ...inherited } = process.env
  return {
    ...inherited,
    HOME: home,
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_CACHE_HOME: join(home, 'cache'),
    XDG_RUNTIME_DIR: runtime,
    // the folder chooser stores its view settings; no session bus here
    GSETTINGS_BACKEND: 'memory',
  }
}

/** One running application: its driver, its session and its own HOME. */
export class App {
  /**
   * `binary(home)`, when given, names the program to start instead of the test build. `home`,
   * when given, is a HOME of the caller's that outlives this run, so a second start finds what
   * the first one saved; otherwise each start gets a fresh one, removed by quit(). `env` adds to
   * or replaces variables of the application's environment (an input method's, for example); one
   * given as undefined is left out.
   */
  static async start({ binary, home: kept, env: extra = {} } = {}) {
    const home = kept ?? mkdtempSync(join(tmpdir(), 'meme-e2e-'))
    const port = await freePort()
    const env = freshEnvironment(home)
    for (const [name, value] of Object.entries(extra)) {
      if (value === undefined) delete env[name] // left out of the application's environment
      else env[name] = value
    }
    // The driver starts the application itself, with this environment.
    const driver = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
      env,
      stdio: ['ignore', 'ignore', 'inherit'],
    })
    const app = new App(driver, `http://127.0.0.1:${port}`, home)
    app.ownsHome = kept === undefined
    try {
      await app.#waitForDriver()
      const session = await app.#send('POST', '/session', {
        capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: binary?.(home) ?? appBinary, args: [] } } },
      })
      app.session = `/session/${session.sessionId}`
      await app.send('POST', '/timeouts', { script: 60000, pageLoad: 30000, implicit: 0 })
      await waitUntil(() => app.execute('return document.readyState === "complete"'))
    } catch (error) {
      await app.quit()
      throw error
    }
    return app
  }

  constructor(driver, base, home) {
    this.driver = driver
    this.base = base
    this.home = home
    this.session = null
    this.ownsHome = true
  }

  async #waitForDriver() {
    await waitUntil(() => this.#send('GET', '/status').then(() => true, () => false)).catch(() => {
      throw new WebDriverError('WebKitWebDriver did not start')
    })
  }

  async #send(method, path, body) {
    const response = await fetch(this.base + path, {
      method,
      headers: { 'content-type': 'application/json; charset=utf-8' },
      body: body === undefined ? undefined : JSON.stringify(body),
    })
    const reply = await response.json()
    if (!response.ok)
      throw new WebDriverError(`${method} ${path}: ${response.status} ${JSON.stringify(reply.value)}`)
    return reply.value
  }

  /** A command of the session: path relative to /session/{id}. */
  send(method, path, body) {
    return this.#send(method, this.session + path, body)
  }

  execute(script, ...args) {
    return this.send('POST', '/execute/sync', { script, args })
  }

  /** Runs `body` as an async function in the page and answers what it returns. */
  evaluate(body, ...args) {
    const script = `const done = arguments[arguments.length - 1];
      (async (...args) => { ${body} })(...Array.from(arguments).slice(0, -1))
        .then((value) => done({ value }), (error) => done({ error: String(error?.message ?? error) }));`
    return this.send('POST', '/execute/async', { script, args }).then((outcome) => {
      if ('error' in outcome) throw new Error(`page script failed: ${outcome.error}`)
      return outcome.value
    })
  }

  /** Sends one command exactly as ui/bridge/client.ts does; answers {ok, value} or {ok, error}. */
  invoke(cmd, args = {}) {
    return this.evaluate(
      `${PAGE_CLIENT}
       try {
         return { ok: true, value: await invokeCommand(args[0], args[1]) };
       } catch (error) {
         return { ok: false, error: typeof error === 'string' ? error : 'not a text: ' + error };
       }`,
      cmd,
      args,
    )
  }

  /**
   * Loads `url` and waits until its new document has loaded. The driver can answer before
   * an app:// load commits, and a check or a refresh made then would still meet the old page.
   */
  navigate(url) {
    return this.#replaceDocument(() => this.send('POST', '/url', { url }), url)
  }

  /** Reloads the page and waits until the new document has loaded. */
  refresh() {
    return this.#replaceDocument(() => this.send('POST', '/refresh', {}))
  }

  async #replaceDocument(load, url) {
    // A mark on the old document tells it apart from the new one, even at the same URL. The
    // URL alone cannot: the new page may already have moved on with a client-side route.
    const mark = `document-${++documentCount}`
    const marked = await this.execute('window.__e2eDocument = arguments[0]; return true', mark).catch(
      () => false,
    )
    await load()
    await waitUntil(async () => {
      try {
        const page = await this.execute(
          'return { mark: window.__e2eDocument ?? null, state: document.readyState, href: location.href }',
        )
        const isNew = marked ? page.mark !== mark : url === undefined || page.href === url
        return isNew && page.state === 'complete'
      } catch {
        return false // the old document went away between the driver's steps
      }
    })
  }

  async findElement(css) {
    const found = await this.send('POST', '/element', { using: 'css selector', value: css })
    return found[ELEMENT]
  }

  /**
   * Ends the session, which closes the window and ends the application, then the driver, and
   * waits until all their processes have ended: the web processes write into HOME as they end.
   */
  async quit() {
    const started = processesUnder(this.driver.pid).map((p) => p.pid)
    let closing = false
    if (this.session) {
      closing = await this.#send('DELETE', this.session).then(() => true, () => false)
      this.session = null
    }
    this.driver.kill('SIGKILL')
    const ended = () => started.every((pid) => !running(pid))
    // without a session (it ended with a web process) nothing closes the window: end it here
    if (!closing || !(await waitUntil(ended).catch(() => false))) {
      for (const pid of started.filter(running)) {
        try {
          process.kill(pid, 'SIGKILL')
        } catch {
          // it ended meanwhile
        }
      }
      await waitUntil(ended)
    }
    if (this.ownsHome) rmSync(this.home, { recursive: true, force: true })
  }
}

/** Whether the process `pid` is still running (an ended one may wait as a zombie for its parent). */
function running(pid) {
  try {
    return !/^\d+ \(.*\) Z/s.test(readFileSync(`/proc/${pid}/stat`, 'utf8'))
  } catch {
    return false
  }
}

/** The processes started by process `pid`, at any depth, that have not ended: [{ pid, command }]. */
export function processesUnder(pid) {
  const rows = execFileSync('ps', ['-e', '-o', 'pid=,ppid=,stat=,comm='], { encoding: 'utf8' })
    .trim()
    .split('\n')
    .map((line) => line.trim().split(/\s+/))
  const ours = new Set([String(pid)])
  for (let grew = true; grew; ) {
    grew = false
    for (const [child, parent] of rows)
      if (ours.has(parent) && !ours.has(child)) {
        ours.add(child)
        grew = true
      }
  }
  return rows
    .filter(([child, , state]) => child !== String(pid) && ours.has(child) && !state.startsWith('Z'))
    .map(([child, , , command]) => ({ pid: Number(child), command }))
}

/**
 * A program for App.start's `binary` that runs the test build and then writes its exit status
 * to `home`/exit-status, so a test can see how the application ended.
 */
export function statusNotingBinary(home) {
  const wrapper = join(home, 'app-wrapper.sh')
  writeFileSync(wrapper, `#!/bin/sh\n'${appBinary}' "$@"\necho "$?" > '${home}/exit-status'\n`)
  chmodSync(wrapper, 0o755)
  return wrapper
}
