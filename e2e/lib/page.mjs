// Steps a user takes in the page, for the end-to-end tests: clicks go through the driver, keys
// through the X server (lib/fixtures.mjs), so both reach the page as real input events.
import { execFileSync } from 'node:child_process'
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'

import { START_PAGE } from './app.mjs'
import { pngPicture, windowsNamed, xdotool } from './fixtures.mjs'
import { waitUntil } from './wait.mjs'

export const TITLE = '糯糯表情包管理器'

/** Waits for `script` (run in the page) to return an element, then clicks it through the driver. */
export async function clickFound(app, script, ...args) {
  const found = await waitUntil(() => app.execute(script, ...args))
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

/**
 * Waits for `script` to return an element, then double-clicks it through the driver's pointer
 * actions: two presses at one place, which the page sees as two clicks and a dblclick.
 */
export async function doubleClickFound(app, script, ...args) {
  const found = await waitUntil(() => app.execute(script, ...args))
  const press = [
    { type: 'pointerDown', button: 0 },
    { type: 'pointerUp', button: 0 },
  ]
  await app.send('POST', '/actions', {
    actions: [
      {
        type: 'pointer',
        id: 'mouse',
        parameters: { pointerType: 'mouse' },
        actions: [{ type: 'pointerMove', duration: 0, origin: found, x: 0, y: 0 }, ...press, ...press],
      },
    ],
  })
  await app.send('DELETE', '/actions')
}

/** Starts the page afresh with `folder` saved; the start sequence ends in the search view. */
export async function startWithFolder(app, folder) {
  const saved = await app.invoke('save_settings', { folderPath: folder })
  if (!saved.ok) throw new Error(saved.error)
  await app.navigate(START_PAGE)
  await waitUntil(() => app.execute('return location.pathname === "/gallery"'))
}

const sidebar = { '/gallery': '🔍 搜索', '/tagging': '🏷️ 打标签', '/tags': '📚 标签管理', '/duplicates': '📑 重复' }

/**
 * Starts the page on a folder 表情包 in the application's home holding a small PNG under each of
 * `names`; answers the folder and the main window's X id.
 */
export async function startWithPictures(app, names) {
  const folder = join(app.home, '表情包')
  mkdirSync(folder)
  for (const name of names) writeFileSync(join(folder, name), pngPicture(40, 30))
  await startWithFolder(app, folder)
  return { folder, win: await mainWindow() }
}

/** The vocabulary as the application keeps it in tags.json. */
export function savedTags(app) {
  return JSON.parse(readFileSync(join(app.home, 'data/com.nuonuo.app/tags.json'), 'utf8')).tags
}

/** Opens the view at `path` through its sidebar entry. */
export async function openView(app, path) {
  await click(app, '.sidebar-nav .ow-btn', sidebar[path])
  await waitUntil(() => app.execute('return location.pathname === arguments[0]', path))
}

/** Whether the search view's search box has the focus, which the view gives it shortly after entry. */
export function searchBoxFocused(app) {
  return app.execute(`return document.activeElement?.matches('.gallery-head .ow-input') ?? false`)
}

/** The main window's X id, for keys sent with lib/fixtures.mjs. */
export async function mainWindow() {
  const [id] = await waitUntil(() => windowsNamed(TITLE).length > 0 && windowsNamed(TITLE))
  return id
}

// MEME_E2E_SHOTS=DIR keeps screenshots of the real window at the steps a user sees.
const shotsFolder = process.env.MEME_E2E_SHOTS

/** With MEME_E2E_SHOTS, DIR/`name`.png of the screen once the page's pictures and transitions are done. */
export async function shot(app, name) {
  if (!shotsFolder) return
  await waitUntil(() =>
    app.evaluate(`
      const moving = document.getAnimations().filter(
        (a) => a.playState === 'running' && a.effect?.getComputedTiming().iterations !== Infinity)
      if (moving.length > 0 || [...document.images].some((img) => !img.complete)) return false
      // painted: the frame after the next one
      await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)))
      return true`),
  )
  execFileSync('import', ['-window', 'root', join(shotsFolder, `${name}.png`)])
}

/** What the search view shows: the page bar's current and last page, the cells' names, the selected cell's. */
export function gridShown(app) {
  return app.execute(`return {
    page: document.querySelector('.pagination-bar .ow-btn-wrapper--primary')?.textContent.trim() ?? null,
    last: [...document.querySelectorAll('.pagination-bar .ow-btn')].at(-2)?.textContent.trim() ?? null,
    cells: [...document.querySelectorAll('.emoji-cell')].map((cell) => cell.title),
    selected: document.querySelector('.emoji-cell--selected')?.title ?? null,
  }`)
}

/**
 * From now on the page notes each folder_changed event the host sends (the live folder):
 * `folderEvents(app)` answers them, each with its time and how many pictures it renamed,
 * removed and added, or whether it asked for a rescan.
 */
export function noteFolderEvents(app) {
  return app.execute(`window.__folderEvents = []
    addEventListener('folder_changed', ({ detail }) => window.__folderEvents.push({
      at: performance.now(), rescan: detail.rescan === true,
      renamed: detail.renamed?.map((r) => [r.from, r.to.path]) ?? [],
      removed: detail.removed ?? [], added: detail.added?.length ?? 0,
    }))
    return true`)
}

export function folderEvents(app) {
  return app.execute('return window.__folderEvents ?? []')
}

/**
 * Clicks the first element matching `css` (and whose text starts with `text`, when given) with
 * the real pointer: moved over it and pressed through the X server, as a user's mouse does,
 * with the keys `held` (e.g. ['ctrl'], ['shift']) held down for the click.
 */
export async function clickOnScreen(app, win, css, text = null, held = []) {
  const box = await waitUntil(() =>
    app.execute(
      `const found = [...document.querySelectorAll(arguments[0])]
         .find((e) => arguments[1] === null || e.textContent.trim().startsWith(arguments[1]))
       if (!found) return null
       const { left, top, width, height } = found.getBoundingClientRect()
       return { x: left + width / 2, y: top + height / 2 }`,
      css,
      text,
    ),
  )
  // relative to the window's own origin, wherever the window manager placed its frame
  xdotool('mousemove', '--window', win, String(Math.round(box.x)), String(Math.round(box.y)))
  for (const key of held) xdotool('keydown', key)
  xdotool('click', '1')
  for (const key of held) xdotool('keyup', key)
}
