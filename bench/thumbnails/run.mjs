// A page of camera photos against a page of stickers in the search view: memory over all the
// application's processes (the program, WebKit's web and network processes: the sum of their
// PSS) once the page is painted, and the time from the page's navigation until every picture of
// the page is decoded and painted. Photos with an empty thumbnail cache (cold) and with the
// thumbnails made by an earlier start (warm). Then a page of long phone screenshots (PNG,
// 1080 x 16000) with an empty cache against the sticker page: the peak of that memory while the
// page loads, sampled. Each start is a fresh application.
// Needs DISPLAY: bench/thumbnails/run.sh starts a private Xvfb server and runs this.
//
//   node bench/thumbnails/run.mjs [--runs N] [--shot FILE]
import { execFileSync } from 'node:child_process'
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import { parseArgs } from 'node:util'

import { App, START_PAGE, processesUnder } from '../../e2e/lib/app.mjs'
import { drawGif, drawPicture } from '../../e2e/lib/pictures.mjs'
import { waitUntil } from '../../e2e/lib/wait.mjs'

const { values: options } = parseArgs({
  options: { runs: { type: 'string', default: '3' }, shot: { type: 'string' } },
})
const runs = Number(options.runs)
const repo = resolve(fileURLToPath(new URL('../..', import.meta.url)))
const makePhoto = process.env.MEME_BENCH_MAKE_PHOTO ?? join(repo, 'build/bench/thumbnails/bench_make_photo')
const makeScreenshot =
  process.env.MEME_BENCH_MAKE_SCREENSHOT ?? join(repo, 'build/bench/thumbnails/bench_make_screenshot')
const root = process.env.MEME_BENCH_FOLDER ?? '/tmp/meme-bench-thumbnails'
const COUNT = 24
const words = ['开心', '难过', '生气', '惊讶', '可爱', '搞笑', '无奈', '点赞', '害羞', '淡定', '兴奋', '期待']

/**
 * 24 copies of the benchmarks' 12 MP photo, 24 of a 1080 x 16000 screenshot, and 24 stickers of
 * 200 to 300 px (a fifth GIFs).
 */
function makeFolders() {
  const photos = join(root, 'photos')
  const screenshots = join(root, 'screenshots')
  const stickers = join(root, 'stickers')
  const ready = join(root, 'ready-3')
  if (existsSync(ready)) return { photos, screenshots, stickers }
  rmSync(root, { recursive: true, force: true })
  for (const folder of [photos, screenshots, stickers]) mkdirSync(folder, { recursive: true })
  const source = join(root, 'photo.jpg')
  execFileSync(makePhoto, [source])
  const screenshot = join(root, 'screenshot.png')
  execFileSync(makeScreenshot, [screenshot])
  for (let i = 0; i < COUNT; i++) {
    copyFileSync(source, join(photos, `photo${String(i).padStart(2, '0')}.jpg`))
    copyFileSync(screenshot, join(screenshots, `Screenshot_${String(i).padStart(2, '0')}.png`))
    const name = join(stickers, `sticker${String(i).padStart(2, '0')}`)
    const size = 200 + ((i * 37) % 101)
    if (i % 5 === 4) drawGif(`${name}.gif`, words[i % words.length], size)
    else drawPicture(`${name}.png`, words[i % words.length], i, size)
  }
  writeFileSync(ready, '')
  return { photos, screenshots, stickers }
}

// Run in the page: resolves, once every picture of the grid's page has loaded, been decoded and
// painted (the frame after the next), with the milliseconds since the navigation began.
const PAINTED = `
  const cells = () => [...document.querySelectorAll('.emoji-cell img')]
  for (;;) {
    const imgs = cells()
    if (location.pathname === '/gallery' && imgs.length === args[0] && imgs.every((img) => img.complete)) {
      await Promise.all(imgs.map((img) => img.decode().catch(() => null)))
      await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)))
      return { ms: performance.now(), broken: imgs.filter((img) => img.naturalWidth === 0).length,
               widths: imgs.map((img) => img.naturalWidth) }
    }
    await new Promise((done) => requestAnimationFrame(done))
  }`

/** Proportional set size of all the application's processes, in MB. */
function memoryMB(app) {
  let kb = 0
  for (const { pid } of processesUnder(app.driver.pid)) {
    try {
      kb += Number(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8').match(/^Pss:\s+(\d+)/m)[1])
    } catch {
      // ended meanwhile
    }
  }
  return kb / 1024
}

/**
 * Samples memoryMB every 40 ms (the processes listed again every 400 ms) until stop(), which
 * gives the highest sum seen, in MB.
 */
function peakSampler(app) {
  let pids = processesUnder(app.driver.pid).map(({ pid }) => pid)
  let peak = 0
  let tick = 0
  const sample = () => {
    if (++tick % 10 === 0) pids = processesUnder(app.driver.pid).map(({ pid }) => pid)
    let kb = 0
    for (const pid of pids) {
      try {
        kb += Number(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8').match(/^Pss:\s+(\d+)/m)[1])
      } catch {
        // ended meanwhile
      }
    }
    peak = Math.max(peak, kb / 1024)
  }
  sample()
  const timer = setInterval(sample, 40)
  return {
    stop() {
      clearInterval(timer)
      sample()
      return peak
    },
  }
}

/** CPU time (user and system) all the application's processes have spent so far, in ms. */
function cpuMs(app) {
  const tick = 1000 / Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }))
  let ticks = 0
  for (const { pid } of processesUnder(app.driver.pid)) {
    try {
      // the fields after the command's closing parenthesis: utime and stime are the 12th and 13th
      const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /s, '').split(' ')
      ticks += Number(fields[11]) + Number(fields[12])
    } catch {
      // ended meanwhile
    }
  }
  return ticks * tick
}

/** One start of the application on `folder`: painted time (ms) and memory (MB) of its first page. */
async function measure(folder, home, shot) {
  const app = await App.start({ home })
  try {
    const saved = await app.invoke('save_settings', { folderPath: folder })
    if (!saved.ok) throw new Error(saved.error)
    const shown = Math.min(COUNT, 20)
    const sampler = peakSampler(app)
    await app.navigate(START_PAGE)
    const painted = await app.evaluate(PAINTED, shown)
    const cpu = cpuMs(app)
    if (painted.broken > 0) throw new Error(`${painted.broken} pictures did not show`)
    // what stays once the page is shown: the decoders' and the loads' passing memory settled
    await new Promise((done) => setTimeout(done, 1500))
    const mb = memoryMB(app)
    const peak = sampler.stop()
    if (shot) {
      const png = await app.send('GET', '/screenshot')
      writeFileSync(shot, Buffer.from(png, 'base64'))
    }
    return { ms: painted.ms, mb, peak, cpu, width: Math.max(...painted.widths) }
  } finally {
    await app.quit()
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]

const { photos, screenshots, stickers } = makeFolders()
console.log(`thumbnails: a page of 20 of ${COUNT} pictures in the search view, ${runs} runs each, fresh application each start`)
const results = { stickers: [], cold: [], warm: [], screenshots: [] }
for (let run = 0; run < runs; run++) {
  results.stickers.push(await measure(stickers, undefined))
  // one HOME for the cold start and the warm one after it: the cache the first one filled
  const home = mkdtempSync(join(tmpdir(), 'meme-bench-thumbs-'))
  try {
    results.cold.push(await measure(photos, home))
    results.warm.push(await measure(photos, home, run === runs - 1 ? options.shot : undefined))
  } finally {
    rmSync(home, { recursive: true, force: true })
  }
  const fresh = mkdtempSync(join(tmpdir(), 'meme-bench-thumbs-'))
  try {
    results.screenshots.push(await measure(screenshots, fresh))
  } finally {
    rmSync(fresh, { recursive: true, force: true })
  }
  for (const [name, list] of Object.entries(results)) {
    const last = list[list.length - 1]
    console.log(
      `  run ${run + 1} ${name}: painted ${last.ms.toFixed(0)} ms, memory ${last.mb.toFixed(0)} MB ` +
        `(peak ${last.peak.toFixed(0)} MB), ` +
        `CPU until painted ${last.cpu.toFixed(0)} ms, widest picture ${last.width} px`,
    )
  }
}

const m = Object.fromEntries(
  Object.entries(results).map(([name, list]) => [
    name,
    {
      ms: median(list.map((r) => r.ms)),
      mb: median(list.map((r) => r.mb)),
      peak: median(list.map((r) => r.peak)),
      cpu: median(list.map((r) => r.cpu)),
    },
  ]),
)
for (const [name, label] of [['stickers', 'sticker page'], ['cold', 'photo page, cold cache'], ['warm', 'photo page, warm cache']]) {
  console.log(`${label} painted median: ${m[name].ms.toFixed(0)} ms`)
  console.log(`${label} memory median: ${m[name].mb.toFixed(0)} MB`)
  console.log(`${label} CPU until painted median: ${m[name].cpu.toFixed(0)} ms (all processes, from their start)`)
}
console.log(`sticker page peak memory median: ${m.stickers.peak.toFixed(0)} MB`)
console.log(`screenshot page, cold cache peak memory median: ${m.screenshots.peak.toFixed(0)} MB`)
console.log(`screenshot page, cold cache painted median: ${m.screenshots.ms.toFixed(0)} ms`)
console.log(`ratio memory photos (warm) / stickers: ${(m.warm.mb / m.stickers.mb).toFixed(2)} (goal <= 1.3)`)
console.log(`ratio memory photos (cold) / stickers: ${(m.cold.mb / m.stickers.mb).toFixed(2)} (goal <= 1.3)`)
console.log(`ratio painted cold / stickers: ${(m.cold.ms / m.stickers.ms).toFixed(2)} (goal <= 2)`)
console.log(`ratio painted warm / stickers: ${(m.warm.ms / m.stickers.ms).toFixed(2)} (goal <= 1.2)`)
console.log(`ratio peak memory screenshots (cold) / stickers: ${(m.screenshots.peak / m.stickers.peak).toFixed(2)} (goal <= 1.5)`)
