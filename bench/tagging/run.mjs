// Save and next in the tagging view, pictures tagged one after another from the keyboard (E, a
// typed tag, Enter to choose it, Enter to save), in a folder of 100,000 pictures against the same
// steps in a folder of 300. One save and next is timed in the page: from the Enter that saves to
// the first frame that shows the next picture (and, for reference, to that picture's load event).
// Needs DISPLAY: bench/tagging/run.sh starts a private Xvfb server and runs this.
//
//   node bench/tagging/run.mjs [--saves N] [--pictures N] [--shot FILE]
import { linkSync, mkdirSync, rmSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { parseArgs } from 'node:util'

import { App } from '../../e2e/lib/app.mjs'
import { pngPicture, pressKey, typeText } from '../../e2e/lib/fixtures.mjs'
import { mainWindow, openView, startWithFolder } from '../../e2e/lib/page.mjs'
import { waitUntil } from '../../e2e/lib/wait.mjs'

const { values: options } = parseArgs({
  options: {
    saves: { type: 'string', default: '200' },
    pictures: { type: 'string', default: '100000' },
    baseline: { type: 'string', default: '300' },
    shot: { type: 'string' },
  },
})
const saves = Number(options.saves)
const root = process.env.MEME_BENCH_FOLDER ?? '/tmp/meme-bench-tagging'

/** A folder of `count` untagged pictures: hard links to a few small PNGs, quick to make. */
function makeFolder(name, count) {
  const folder = join(root, name)
  rmSync(folder, { recursive: true, force: true })
  mkdirSync(folder, { recursive: true })
  const picture = pngPicture(64, 48)
  let source = ''
  for (let i = 0; i < count; i++) {
    // a file system allows only so many links to one file (ext4: 65,000)
    if (i % 10000 === 0) writeFileSync((source = join(root, `${name}.source${i}.png`)), picture)
    linkSync(source, join(folder, `pic${String(i).padStart(6, '0')}.png`))
  }
  return folder
}

const PROBE = `
  window.__bench = { frames: [], loads: [] }
  let pending = null
  addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' || event.target instanceof HTMLInputElement) return
    pending = { start: performance.now(), from: document.querySelector('.card-image')?.alt }
  }, true)
  document.addEventListener('load', (event) => {
    const shown = window.__bench.lastStart
    if (event.target.classList?.contains('card-image') && shown !== undefined) {
      window.__bench.loads.push(performance.now() - shown)
      window.__bench.lastStart = undefined
    }
  }, true)
  new MutationObserver(() => {
    const alt = document.querySelector('.card-image')?.alt
    if (!pending || !alt || alt === pending.from) return
    const { start } = pending
    pending = null
    window.__bench.lastStart = start
    requestAnimationFrame(() => setTimeout(() => window.__bench.frames.push(performance.now() - start)))
  }).observe(document.body, { subtree: true, childList: true, attributes: true })
`

async function tagInARow(folder, count, shot) {
  const app = await App.start()
  try {
    await startWithFolder(app, folder)
    const win = await mainWindow()
    const entered = Date.now()
    await openView(app, '/tagging')
    await waitUntil(() => app.execute('return !!document.querySelector(".card-image")'), { timeout: 600000 })
    const entry = Date.now() - entered
    await app.execute(PROBE)
    // what the next key needs: E is taken only once the card has finished saving, and the Enter
    // that saves only once the custom field has closed (else the field takes it)
    const state = () =>
      app.execute(`return {
        focus: document.activeElement?.classList.contains('tag-input-custom') ?? false,
        field: !!document.querySelector('.tag-input-custom'),
        chosen: document.querySelectorAll('.tag-input-pill').length,
        saving: document.querySelector('.card-actions')?.textContent.includes('保存中') ?? true,
        saved: window.__bench.frames.length }`)
    // a bound for a machine under load, not a measure: each wait ends on the state it waits for
    const until = (check) => waitUntil(async () => check(await state()), { timeout: 180000, interval: 10 })
    for (let i = 0; i < count; i++) {
      await until((s) => !s.saving)
      pressKey(win, 'e')
      await until((s) => s.focus)
      typeText(win, 'x')
      pressKey(win, 'Return')
      await until((s) => s.chosen === 1 && !s.field)
      if (shot && i === count - 1) {
        const png = await app.send('GET', '/screenshot')
        writeFileSync(shot, Buffer.from(png, 'base64'))
      }
      pressKey(win, 'Return')
      await until((s) => s.saved === i + 1)
    }
    // the last picture's load event, counted unless it came before its frame
    await waitUntil(
      () => app.execute('return window.__bench.lastStart === undefined || !!document.querySelector(".card-image")?.complete'),
      { timeout: 180000, interval: 10 },
    )
    return { entry, ...(await app.execute('return window.__bench')) }
  } finally {
    await app.quit()
  }
}

const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b)
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))]
}
const ms = (value) => `${value.toFixed(1)} ms`

function describe(label, result) {
  const { frames, loads } = result
  console.log(
    `  ${label}: ${frames.length} saves; to the next picture's frame median ${ms(percentile(frames, 50))}, ` +
      `p95 ${ms(percentile(frames, 95))}, max ${ms(Math.max(...frames))}; ` +
      `to its load event median ${ms(percentile(loads, 50))}; view entry (scan) ${result.entry} ms`,
  )
}

console.log(`tagging: save and next from the keyboard, ${saves} pictures in a row`)
const small = await tagInARow(makeFolder('baseline', Number(options.baseline)), saves)
describe(`folder of ${options.baseline}`, small)
const big = await tagInARow(makeFolder('large', Number(options.pictures)), saves, options.shot)
describe(`folder of ${options.pictures}`, big)
const ratio = percentile(big.frames, 50) / percentile(small.frames, 50)
console.log(`  median ${ms(percentile(big.frames, 50))} against ${ms(percentile(small.frames, 50))}: ratio ${ratio.toFixed(2)}`)
rmSync(root, { recursive: true, force: true })
