// The host's benchmarks, each against a baseline measured in the same run:
//   roundtrip  get_app_version through the page's transport, against a bare echo (test build)
//   scan       a 100,000-record scan_folder reply decoded in the page, against JSON.parse of the
//              same records' plain JSON
//   startup    start to first paint and memory of the shipped build, against Chromium in app
//              mode showing the same page
// Needs DISPLAY: bench/bridge/run.sh starts a private Xvfb server and runs this.
//
//   node bench/bridge/run.mjs [--only roundtrip,scan,startup] [--runs N] [--shots DIR]
import { execFileSync, spawn } from 'node:child_process'
import {
  closeSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  openSync,
  readdirSync,
  readFileSync,
  readlinkSync,
  readSync,
  rmSync,
  statSync,
  writeFileSync,
} from 'node:fs'
import { createServer } from 'node:http'
import { tmpdir } from 'node:os'
import { extname, join, normalize, resolve } from 'node:path'
import { createInterface } from 'node:readline'
import { fileURLToPath } from 'node:url'
import { parseArgs } from 'node:util'

import { App, PAGE_CLIENT, START_PAGE, appBinary, freshEnvironment } from '../../e2e/lib/app.mjs'

const repo = resolve(fileURLToPath(new URL('../..', import.meta.url)))
const shippedBinary = process.env.MEME_SHIPPED_BIN ?? join(repo, 'build/src/host/gtk/nuonuo-meme')
// The page exactly as the shipped build embeds it.
const pageDist = process.env.MEME_PAGE_DIST ?? join(repo, 'build/page/dist')
const chromium = process.env.MEME_CHROMIUM ?? 'chromium'
const scanFolder = process.env.MEME_BENCH_FOLDER ?? '/tmp/meme-bench-bridge/表情包'
const RECORDS = 100_000

const { values: options } = parseArgs({
  options: {
    only: { type: 'string', default: 'roundtrip,scan,startup' },
    runs: { type: 'string', default: '5' },
    shots: { type: 'string' },
  },
})
const selected = new Set(options.only.split(','))
const runs = Number(options.runs)

const sleep = (ms) => new Promise((done) => setTimeout(done, ms))
const nowMs = () => Number(process.hrtime.bigint()) / 1e6

function median(values) {
  const sorted = [...values].sort((a, b) => a - b)
  const mid = sorted.length >> 1
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2
}

const summary = []
/** `target` null: shown for explanation only. */
function report(measure, ours, baseline, unit, target) {
  const ratio = ours / baseline
  summary.push({ measure, ours, baseline, unit, ratio, target })
  const judged = target === null ? '' : ` (target at most ${target}: ${verdict(ratio, target)})`
  console.log(
    `  median ${fmt(ours, unit)} against ${fmt(baseline, unit)}: ratio ${ratio.toFixed(2)}${judged}`,
  )
}

const verdict = (ratio, target) => (target === null ? '' : ratio <= target ? 'met' : 'MISSED')

function fmt(value, unit) {
  const digits = value >= 100 ? 0 : value >= 10 ? 1 : 2
  return `${value.toFixed(digits)} ${unit}`
}

// ---------------------------------------------------------------- round trip, scan reply

async function roundTrip(app) {
  console.log('\nround trip: get_app_version through ipc, against a bare echo (per call)')
  const { command, bare } = await app.evaluate(
    `const [calls, rounds] = args
     const { ipc, echo } = window.webkit.messageHandlers
     if (!echo) throw new Error('no "echo" handler: MEME_APP_BIN must be a current test build')
     const request = () => JSON.stringify({ cmd: 'get_app_version', args: {} })
     // what invokeCommand does, less the error wrapping
     async function viaCommand(n) {
       for (let i = 0; i < n; i++) {
         const reply = await ipc.postMessage(request())
         if (typeof reply !== 'string') throw new Error('reply is not a text')
         JSON.parse(reply)
       }
     }
     async function viaEcho(n) {
       for (let i = 0; i < n; i++) {
         const reply = await echo.postMessage(request())
         if (typeof reply !== 'string') throw new Error('echo is not a text')
       }
     }
     await viaCommand(calls)
     await viaEcho(calls)
     const command = [], bare = []
     for (let r = 0; r < rounds; r++) {
       const order = [[viaCommand, command], [viaEcho, bare]]
       if (r % 2) order.reverse()
       for (const [run, times] of order) {
         const start = performance.now()
         await run(calls)
         times.push((performance.now() - start) / calls)
       }
     }
     return { command, bare }`,
    200,
    40,
  )
  report('round trip, get_app_version', median(command) * 1000, median(bare) * 1000, 'µs', 1.5)
}

const words = (text) => text.split(' ')
const chineseWords = words(
  '开心 难过 猫咪 狗狗 熊猫 生气 无语 加油 晚安 早上好 哈哈 委屈 吃瓜 摸鱼 打工人 表情 可爱 震惊 疑问 点赞',
)
const latinWords = words(
  'cat dog funny cute sad happy meme react wow lol ok party sleep coffee Monday Friday boss code bug deploy',
)
const extensions = words('png PNG Png jpg JPG jpeg JPEG gif GIF webp WebP bmp BMP')

// 100,000 empty picture files named like a user's: the reply does not depend on their content.
function buildScanFolder(folder) {
  const marker = `${folder}.ready`
  if (existsSync(marker) && readFileSync(marker, 'utf8') === `v1 ${RECORDS}`) return
  console.log(`building ${RECORDS} pictures in ${folder} ...`)
  rmSync(folder, { recursive: true, force: true })
  mkdirSync(folder, { recursive: true })
  let seed = 20240501
  const random = () => {
    seed = (seed + 0x6d2b79f5) | 0
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed)
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296
  }
  const pick = (items) => items[Math.floor(random() * items.length)]
  const word = (chinese) => pick(chinese ? chineseWords : latinWords)
  for (let i = 0; i < RECORDS; i++) {
    const chinese = random() < 0.5
    let stem = word(chinese) + (chinese ? '' : '_') + word(chinese) + i
    if (random() < 0.45) {
      stem += '_taged'
      const tags = 1 + Math.floor(random() * 4)
      for (let t = 0; t < tags; t++) stem += '_' + word(random() < 0.5)
    }
    closeSync(openSync(join(folder, `${stem}.${pick(extensions)}`), 'w'))
  }
  writeFileSync(marker, `v1 ${RECORDS}`)
}

async function scanReply(app) {
  console.log(
    `\nscan reply: ${RECORDS} records as invokeCommand resolves them, against JSON.parse of ` +
      'their plain JSON text',
  )
  buildScanFolder(scanFolder)
  // nine rounds of a large reply outlast the harness's script timeout on a loaded machine
  await app.send('POST', '/timeouts', { script: 900_000 })
  const result = await app.evaluate(
    `${PAGE_CLIENT}
     const [folderPath, rounds] = args
     const first = await invokeCommand('scan_folder', { folderPath })
     // the same records in the plain JSON that the page would parse without the listing
     const text = JSON.stringify(first)
     // the listing's size, asked whole
     const listing = await window.webkit.messageHandlers.ipc.postMessage(
       JSON.stringify({ cmd: 'scan_folder', args: { folderPath } }))
     const full = [], parse = []
     let kept = 0
     for (let r = 0; r < rounds; r++) {
       const steps = [
         async () => {
           const start = performance.now()
           kept += (await invokeCommand('scan_folder', { folderPath })).length
           full.push(performance.now() - start)
         },
         async () => {
           const start = performance.now()
           kept += JSON.parse(text).length
           parse.push(performance.now() - start)
         },
       ]
       if (r % 2) steps.reverse()
       for (const step of steps) await step()
     }
     return { records: first.length, chars: text.length, listingChars: listing.length, full, parse, kept }`,
    scanFolder,
    9,
  )
  if (result.records !== RECORDS)
    throw new Error(`scan_folder answered ${result.records} records, not ${RECORDS}`)
  console.log(
    `  plain JSON text ${(result.chars / 1e6).toFixed(1)} M characters, the listing ` +
      `${(result.listingChars / 1e6).toFixed(1)} M, sent in parts`,
  )
  report('100,000 records reach the page', median(result.full), median(result.parse), 'ms', 2)
}

// ---------------------------------------------------------------- start to first paint, memory

// Both windows sit at 0,0; this is inside the page of either, clear of Chromium's title bar.
const probeArea = [40, 80, 1120, 680]
const BLANK = 990 // per mille of one colour: a window that has not painted its page yet

// A bare WebKitGTK window on the same page: how low the shipped build could go at best.
function compileBareWebKit(dir) {
  const bare = join(dir, 'bare_webkit')
  const flags = execFileSync('pkg-config', ['--cflags', '--libs', 'webkit2gtk-4.1'], {
    encoding: 'utf8',
  })
  const source = join(repo, 'bench/bridge/bare_webkit.c')
  execFileSync('cc', ['-O2', '-o', bare, source, ...flags.trim().split(/\s+/)])
  return bare
}

function compileProbe(dir) {
  const probe = join(dir, 'screen_probe')
  const source = join(repo, 'bench/bridge/screen_probe.c')
  execFileSync('cc', ['-O2', '-o', probe, source, '-lX11', '-lXext'])
  return probe
}

/** Watches the screen; `until(test)` answers the time (ms, hrtime) of the first grab passing it. */
function watchScreen(probe) {
  const child = spawn(probe, [...probeArea, '8', '8', '120'].map(String), {
    stdio: ['ignore', 'pipe', 'inherit'],
  })
  let waiter = null
  let last = null
  createInterface({ input: child.stdout }).on('line', (line) => {
    const [ns, share] = line.split(' ').map(Number)
    last = { at: ns / 1e6, share }
    if (waiter && waiter.test(last)) {
      waiter.done(last.at)
      waiter = null
    }
  })
  return {
    until(test, timeoutMs) {
      return new Promise((done, fail) => {
        if (last && test(last)) return done(last.at)
        const timer = setTimeout(
          () => fail(new Error('the screen did not change in time')),
          timeoutMs,
        )
        waiter = { test, done: (at) => (clearTimeout(timer), done(at)) }
      })
    },
    stop: () => child.kill('SIGKILL'),
  }
}

function processTable() {
  const table = []
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8')
      const close = stat.lastIndexOf(')')
      const fields = stat.slice(close + 2).split(' ')
      table.push({
        pid: Number(entry),
        name: stat.slice(stat.indexOf('(') + 1, close),
        ppid: Number(fields[1]),
        session: Number(fields[3]),
        started: fields[19], // tells a reused pid from the one listed
        // user and system time, its own and its ended children's, in clock ticks
        ticks: fields.slice(11, 15).reduce((sum, t) => sum + Number(t), 0),
      })
    } catch {
      // ended while listed
    }
  }
  return table
}

/** The launched process, its descendants, and whatever else runs in its session. */
function processTree(rootPid) {
  const table = processTable()
  const tree = new Map(
    table.filter((p) => p.pid === rootPid || p.session === rootPid).map((p) => [p.pid, p]),
  )
  for (let grown = true; grown; ) {
    grown = false
    for (const p of table)
      if (!tree.has(p.pid) && tree.has(p.ppid)) {
        tree.set(p.pid, p)
        grown = true
      }
  }
  return [...tree.values()]
}

function memoryOf(processes) {
  let pss = 0
  let rss = 0
  for (const p of processes) {
    try {
      const rollup = readFileSync(`/proc/${p.pid}/smaps_rollup`, 'utf8')
      pss += Number(/^Pss:\s+(\d+) kB/m.exec(rollup)?.[1] ?? 0)
      rss += Number(/^Rss:\s+(\d+) kB/m.exec(rollup)?.[1] ?? 0)
    } catch {
      // ended, or a kernel thread
    }
  }
  return { pssMB: pss / 1024, rssMB: rss / 1024, onceMB: residentOnceMB(processes) }
}

// PSS also divides pages with processes outside the run (another copy of WebKit or Chromium on
// the machine); counting each physical page of the group once does not depend on them.
function residentOnceMB(processes) {
  const frames = new Set()
  const page = 4096
  const chunk = Buffer.alloc(65536 * 8)
  for (const p of processes) {
    let smaps, fd
    try {
      smaps = readFileSync(`/proc/${p.pid}/smaps`, 'utf8')
      fd = openSync(`/proc/${p.pid}/pagemap`, 'r')
    } catch {
      continue // ended
    }
    try {
      let range = null
      for (const line of smaps.split('\n')) {
        const head = /^([0-9a-f]+)-([0-9a-f]+) /.exec(line)
        if (head) range = [parseInt(head[1], 16) / page, parseInt(head[2], 16) / page]
        // only mappings with resident pages: address space reserved by JavaScript engines is huge
        if (!range || !/^Rss:\s+[1-9]/.test(line)) continue
        for (let at = range[0]; at < range[1]; at += 65536) {
          const n = Math.min(range[1] - at, 65536)
          readSync(fd, chunk, 0, n * 8, at * 8)
          for (let i = 0; i < n; i++) {
            const high = chunk.readUInt32LE(i * 8 + 4)
            // bit 63: present; bits 0-54: the frame number, shown to root only
            if (high & 0x80000000)
              frames.add((high & 0x7fffff) * 2 ** 32 + chunk.readUInt32LE(i * 8))
          }
        }
      }
    } catch {
      // ended while read
    } finally {
      closeSync(fd)
    }
  }
  frames.delete(0) // frame numbers hidden: not measurable
  return (frames.size * page) / 2 ** 20
}

/** Processes outside `tree` that run one of its programs, and so share its pages. */
function outsideSharers(tree) {
  const exe = (pid) => {
    try {
      return readlinkSync(`/proc/${pid}/exe`)
    } catch {
      return null
    }
  }
  const programs = new Set(tree.map((p) => exe(p.pid)).filter(Boolean))
  const inside = new Set(tree.map((p) => p.pid))
  return processTable().filter((p) => !inside.has(p.pid) && programs.has(exe(p.pid)))
}

/** Still the process that was listed, and not yet a zombie. */
function running(p) {
  const now = processTable().find((q) => q.pid === p.pid)
  return now !== undefined && now.started === p.started && !isZombie(p.pid)
}

function isZombie(pid) {
  try {
    return /\) Z /.test(readFileSync(`/proc/${pid}/stat`, 'utf8'))
  } catch {
    return false
  }
}

function end(processes) {
  for (const p of processes)
    if (running(p))
      try {
        process.kill(p.pid, 'SIGKILL')
      } catch {
        // ended meanwhile
      }
}

async function launch(probe, { label, command, args }, shot) {
  const home = mkdtempSync(join(tmpdir(), 'meme-bench-home-'))
  const env = freshEnvironment(home)
  const screen = watchScreen(probe)
  let app = null
  let tree = []
  try {
    await screen.until((s) => s.share >= BLANK, 10_000)
    const start = nowMs()
    // its own session, so the whole application can be found and ended
    app = spawn(command, args(home), { env, detached: true, stdio: 'ignore' })
    const painted = await screen.until((s) => s.share < BLANK, 30_000)
    // less disturbed than the wall time by other work on the machine
    const cpuMs = processTree(app.pid).reduce((sum, p) => sum + p.ticks, 0) * 10
    await sleep(2000)
    tree = processTree(app.pid)
    const memory = memoryOf(tree)
    const sharers = outsideSharers(tree)
    if (shot) execFileSync('import', ['-window', 'root', shot])
    const names = [...new Set(tree.map((p) => p.name))].join(', ')
    console.log(
      `  ${label.padEnd(11)}: first paint ${fmt(painted - start, 'ms')} ` +
        `(CPU ${fmt(cpuMs, 'ms')}), ` +
        `PSS ${fmt(memory.pssMB, 'MB')}, pages once ${fmt(memory.onceMB, 'MB')} ` +
        `(RSS ${fmt(memory.rssMB, 'MB')}) over ${tree.length} processes: ${names}`,
    )
    if (sharers.length > 0)
      console.log(
        `    note: ${sharers.length} processes outside this run share its programs ` +
          `(${[...new Set(sharers.map((p) => p.name))].join(', ')}): its PSS reads low`,
      )
    return { paintMs: painted - start, cpuMs, ...memory }
  } finally {
    if (app) {
      try {
        process.kill(-app.pid, 'SIGKILL')
      } catch {
        // already gone
      }
      end(processTree(app.pid).concat(tree))
      for (let i = 0; i < 100 && tree.some(running); i++) await sleep(50)
    }
    screen.stop()
    rmSync(home, { recursive: true, force: true })
  }
}

const contentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.json': 'application/json',
  '.woff2': 'font/woff2',
}

/** The page's build on 127.0.0.1; any path that is not a file answers index.html (history mode). */
function servePage(dir) {
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname))
    let file = join(dir, path)
    if (!file.startsWith(dir) || !existsSync(file) || !statSync(file).isFile())
      file = join(dir, 'index.html')
    response.writeHead(200, {
      'content-type': contentTypes[extname(file)] ?? 'application/octet-stream',
    })
    response.end(readFileSync(file))
  })
  return new Promise((done) => server.listen(0, '127.0.0.1', () => done(server)))
}

async function startup() {
  console.log(`\nstartup: the shipped build against Chromium in app mode, ${runs} runs each`)
  for (const [what, path] of [
    ['shipped build', shippedBinary],
    ["page's build", join(pageDist, 'index.html')],
  ])
    if (!existsSync(path))
      throw new Error(`no ${what} at ${path}: build it with scripts/build build`)
  try {
    execFileSync(chromium, ['--version'], { stdio: 'ignore' })
  } catch {
    throw new Error(`${chromium} does not run: apt-get install chromium, or set MEME_CHROMIUM`)
  }
  const work = mkdtempSync(join(tmpdir(), 'meme-bench-startup-'))
  const server = await servePage(pageDist)
  const url = `http://127.0.0.1:${server.address().port}/`
  if (options.shots) mkdirSync(options.shots, { recursive: true })
  try {
    const probe = compileProbe(work)
    const bare = compileBareWebKit(work)
    const candidates = [
      { label: 'shipped app', command: shippedBinary, args: () => [] },
      {
        label: 'chromium',
        command: chromium,
        args: (home) => [
          `--app=${url}`,
          '--no-sandbox',
          '--disable-gpu',
          '--no-first-run',
          '--disable-background-networking',
          '--disable-component-update',
          '--disable-sync',
          `--user-data-dir=${mkdtempSync(join(home, 'profile-'))}`,
          // the shipped window's place and size, so both paint the same area
          '--window-position=0,0',
          '--window-size=1200,800',
        ],
      },
      { label: 'bare webkit', command: bare, args: () => [url] },
    ]
    // one launch each first, so both start from a warm file cache
    for (const c of candidates) await launch(probe, { ...c, label: `${c.label} (warm-up)` })
    const results = candidates.map(() => [])
    for (let run = 0; run < runs; run++)
      for (const [i, c] of candidates.entries()) {
        const shot =
          options.shots && run === 0
            ? join(options.shots, `${c.label.replace(' ', '-')}.png`)
            : null
        results[i].push(await launch(probe, c, shot))
      }
    const [ours, theirs, floor] = results.map((r) => ({
      paintMs: median(r.map((x) => x.paintMs)),
      cpuMs: median(r.map((x) => x.cpuMs)),
      pssMB: median(r.map((x) => x.pssMB)),
      rssMB: median(r.map((x) => x.rssMB)),
      onceMB: median(r.map((x) => x.onceMB)),
    }))
    console.log('  process start to first paint:')
    report('start to first paint', ours.paintMs, theirs.paintMs, 'ms', 0.7)
    console.log('  CPU time of all processes until first paint:')
    report('CPU time until first paint', ours.cpuMs, theirs.cpuMs, 'ms', null)
    const rss = `RSS medians ${fmt(ours.rssMB, 'MB')} against ${fmt(theirs.rssMB, 'MB')}`
    console.log(`  memory 2 s after first paint, all processes (${rss}):`)
    report('memory, PSS of all processes', ours.pssMB, theirs.pssMB, 'MB', 0.5)
    console.log('  the same, each resident page of the application counted once:')
    report('memory, resident pages once', ours.onceMB, theirs.onceMB, 'MB', 0.5)
    console.log('  the floor: a bare WebKitGTK window (bench/bridge/bare_webkit.c) on the same page:')
    report('floor: bare WebKitGTK first paint', floor.paintMs, theirs.paintMs, 'ms', null)
    report('floor: bare WebKitGTK PSS', floor.pssMB, theirs.pssMB, 'MB', null)
  } finally {
    server.close()
    rmSync(work, { recursive: true, force: true })
  }
}

// ---------------------------------------------------------------- main

if (!process.env.DISPLAY) throw new Error('no DISPLAY: run bench/bridge/run.sh')
if (selected.has('roundtrip') || selected.has('scan')) {
  console.log(`test build: ${appBinary}`)
  const app = await App.start()
  try {
    await app.navigate(START_PAGE)
    if (selected.has('roundtrip')) await roundTrip(app)
    if (selected.has('scan')) await scanReply(app)
  } finally {
    await app.quit()
  }
}
if (selected.has('startup')) await startup()

console.log('\nsummary (ratio = ours / baseline, lower is better)')
const rows = [
  ['measure', 'ours', 'baseline', 'ratio', 'target', ''],
  ...summary.map((s) => [
    s.measure,
    fmt(s.ours, s.unit),
    fmt(s.baseline, s.unit),
    s.ratio.toFixed(2),
    s.target === null ? '' : `<= ${s.target}`,
    verdict(s.ratio, s.target),
  ]),
]
const widths = rows[0].map((_, c) => Math.max(...rows.map((r) => r[c].length)))
for (const r of rows)
  console.log(
    '  ' +
      r.map((cell, c) => (c === 0 ? cell.padEnd(widths[c]) : cell.padStart(widths[c]))).join('  '),
  )
