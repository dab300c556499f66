// Steps a user takes in the page, for the end-to-end tests: clicks go through the driver, keys
// through the X server (lib/fixtures.mjs), so both reach the page as real input events.
import { START_PAGE } from './app.mjs'
import { windowsNamed } from './fixtures.mjs'

export const TITLE = '糯糯表情包管理器'

/** Waits for `script` (run in the page) to return an element, then clicks it through the driver. */
export async function clickFound(app, script, ...args) {
  const found = await app.waitFor(() => app.execute(script, ...args))
  await app.send('POST', `/element/${Object.values(found)[0]}/click`, {})
}

/** Clicks the first element that matches `css` and, when `text` is given, whose text starts so. */
export function click(app, css, text = null) {
  return clickFound(
    app,
    `return [...document.querySelectorAll(arguments[0])]
       .find((e) => arguments[1] === null || e.textContent.trim().startsWith(arguments[1])) ?? null`,
    css,
    text,
  )
}

/** Starts the page afresh with `folder` saved; the start sequence ends in the search view. */
export async function startWithFolder(app, folder) {
  const saved = await app.invoke('save_settings', { folderPath: folder })
  if (!saved.ok) throw new Error(saved.error)
  await app.navigate(START_PAGE)
  await app.waitFor(() => app.execute('return location.pathname === "/gallery"'))
}

const sidebar = { '/gallery': '🔍 搜索', '/tagging': '🏷️ 打标签', '/tags': '📚 标签管理' }

/** Opens the view at `path` through its sidebar entry. */
export async function openView(app, path) {
  await click(app, '.sidebar-nav .ow-btn', sidebar[path])
  await app.waitFor(() => app.execute('return location.pathname === arguments[0]', path))
}

/** The main window's X id, for keys sent with lib/fixtures.mjs. */
export async function mainWindow() {
  const [id] = await waitUntil(() => windowsNamed(TITLE))
  return id
}

async function waitUntil(check) {
  for (let i = 0; i < 100; i++) {
    const found = check()
    if (found.length > 0) return found
    await new Promise((done) => setTimeout(done, 100))
  }
  throw new Error('no main window')
}
