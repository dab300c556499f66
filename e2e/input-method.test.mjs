// Typing through a real Chinese input method in the real window: fcitx5's pinyin behind GTK's
// fcitx module, keys and clicks through the X server. Where the machine cannot run fcitx5 the
// tests that need it are skipped and say why.
import assert from 'node:assert/strict'
import { mkdtempSync, readdirSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { after, before, describe, test } from 'node:test'

import { App } from './lib/app.mjs'
import { pixelsChanged, screenshot, startWindowManager } from './lib/desktop.mjs'
import { pressKey, typeText } from './lib/fixtures.mjs'
import {
  chineseLocale,
  fcitxEnvironment,
  fcitxMissing,
  loadedInputMethodModules,
  startFcitx,
  startSessionBus,
} from './lib/input-method.mjs'
import { clickOnScreen, openView, savedTags, shot, startWithPictures } from './lib/page.mjs'
import { waitUntil } from './lib/wait.mjs'

const missing = fcitxMissing()
let stopWindowManager
let shots

before(async () => {
  stopWindowManager = await startWindowManager()
  shots = mkdtempSync(join(tmpdir(), 'meme-im-shots-'))
})
after(async () => {
  await stopWindowManager?.()
  rmSync(shots, { recursive: true, force: true })
})

const focused = (app) =>
  app.execute(`const e = document.activeElement
    return { className: e?.className ?? null, tag: e?.tagName ?? null, value: e?.value ?? null }`)

/** Where the element matching `css` lies in the window `win`, for screenshot(). */
async function windowRegion(app, win, css) {
  const box = await app.execute(
    `const { left, top, width, height } = document.querySelector(arguments[0]).getBoundingClientRect()
     return { x: Math.round(left), y: Math.round(top), width: Math.round(width), height: Math.round(height) }`,
    css,
  )
  return { window: win, ...box }
}

/** Waits until `region` of the screen shows the same thing twice in a row; answers that screenshot. */
async function settledScreen(region) {
  const [last, next] = [join(shots, 'settled-1.png'), join(shots, 'settled-2.png')]
  screenshot(last, region)
  await waitUntil(
    () => {
      screenshot(next, region)
      if (pixelsChanged(last, next) === 0) return true
      screenshot(last, region)
      return false
    },
    { interval: 300 },
  )
  return last
}

/**
 * Runs `type`, which types into the search box what leaves one of the grid's two pictures;
 * answers how many pixels of the grid changed on the screen (the box's blinking caret left out).
 */
async function gridPixelsChangedBy(app, win, type) {
  await waitUntil(async () => (await focused(app)).className?.includes('ow-input'))
  await waitUntil(() =>
    app.execute(`return document.querySelectorAll('.emoji-cell').length === 2 &&
      [...document.images].every((img) => img.complete)`),
  )
  const region = await windowRegion(app, win, '.emoji-grid')
  const before = await settledScreen(region)
  type()
  await waitUntil(() => app.execute(`return document.querySelectorAll('.emoji-cell').length === 1`))
  const after = join(shots, 'after.png')
  let changed = 0
  await waitUntil(
    () => {
      screenshot(after, region)
      changed = pixelsChanged(before, after)
      return changed > 0
    },
    { timeout: 5000, interval: 250 },
  ).catch(() => {}) // a frozen window: nothing changes, and the test says so
  return changed
}

// XIM opens only in a locale Xlib supports for it: a Chinese user's session is a UTF-8 one
const utf8Locale = { LANG: 'C.UTF-8', LC_ALL: 'C.UTF-8' }

describe('under GTK’s xim module', () => {
  test('typing repaints the window of a zh_CN.UTF-8 session that names no GTK module', async (t) => {
    // GTK takes XIM by itself for the locale; XMODIFIERS names fcitx, which is not running
    const locale = chineseLocale()
    if (!locale.env) return t.skip(locale.reason)
    const bus = await startSessionBus()
    const app = await App.start({
      env: { ...locale.env, GTK_IM_MODULE: undefined, XMODIFIERS: '@im=fcitx', DBUS_SESSION_BUS_ADDRESS: bus.address },
    })
    try {
      const { win } = await startWithPictures(app, ['kaixin.png', 'other.png'])
      const changed = await gridPixelsChangedBy(app, win, () => typeText(win, 'kai'))
      assert.equal((await focused(app)).value, 'kai')
      t.diagnostic(`pixels of the grid changed by typing: ${changed}; modules: ${loadedInputMethodModules(app)}`)
      assert.ok(changed > 0, 'the grid on the screen kept its old frame')
    } finally {
      await app.quit()
      await bus.stop()
      locale.remove()
    }
  })

  test('typing repaints the window, with no input method daemon running', async (t) => {
    // the common broken setup: XMODIFIERS names fcitx, which is not running
    const bus = await startSessionBus()
    const app = await App.start({
      env: { ...utf8Locale, GTK_IM_MODULE: 'xim', XMODIFIERS: '@im=fcitx', DBUS_SESSION_BUS_ADDRESS: bus.address },
    })
    try {
      const { win } = await startWithPictures(app, ['kaixin.png', 'other.png'])
      const changed = await gridPixelsChangedBy(app, win, () => typeText(win, 'kai'))
      assert.equal((await focused(app)).value, 'kai')
      t.diagnostic(`pixels of the grid changed by typing: ${changed}`)
      assert.ok(changed > 0, 'the grid on the screen kept its old frame')
    } finally {
      await app.quit()
      await bus.stop()
    }
  })

  test('fcitx5 started after the window, XMODIFIERS naming it, is used from then on', { skip: missing ?? false }, async () => {
    const bus = await startSessionBus()
    const app = await App.start({
      env: { ...utf8Locale, GTK_IM_MODULE: 'xim', XMODIFIERS: '@im=fcitx', DBUS_SESSION_BUS_ADDRESS: bus.address },
    })
    let fcitx
    try {
      const { win } = await startWithPictures(app, ['a.png'])
      await waitUntil(async () => (await focused(app)).className?.includes('ow-input'))
      typeText(win, 'kai')
      await waitUntil(async () => (await focused(app)).value === 'kai')
      fcitx = await startFcitx(bus.address)
      // the module connects to the daemon once it appears on the bus: the next keys compose
      pressKey(win, 'ctrl+a')
      pressKey(win, 'BackSpace')
      await waitUntil(async () => {
        if ((await focused(app)).value === '开心') return true
        pressKey(win, 'ctrl+a')
        pressKey(win, 'BackSpace')
        typeText(win, 'kaixin')
        pressKey(win, 'space')
        return false
      }, { interval: 500 })
    } finally {
      await app.quit()
      await fcitx?.stop()
      await bus.stop()
    }
  })

  test('with fcitx5 running behind it, the window repaints and pinyin composes', { skip: missing ?? false }, async (t) => {
    const bus = await startSessionBus()
    const fcitx = await startFcitx(bus.address)
    const app = await App.start({ env: { ...utf8Locale, ...fcitxEnvironment(bus.address), GTK_IM_MODULE: 'xim' } })
    try {
      const { win } = await startWithPictures(app, ['开心.png', 'other.png'])
      const changed = await gridPixelsChangedBy(app, win, () => {
        typeText(win, 'kaixin')
        pressKey(win, 'space')
      })
      await waitUntil(async () => (await focused(app)).value === '开心')
      t.diagnostic(`pixels of the grid changed by typing: ${changed}`)
      assert.ok(changed > 0, 'the grid on the screen kept its old frame')
      assert.ok(loadedInputMethodModules(app).includes('im-fcitx5'))
    } finally {
      await app.quit()
      await fcitx.stop()
      await bus.stop()
    }
  })
})

describe('with fcitx5 pinyin', { skip: missing ?? false }, () => {
  let bus
  let fcitx
  let app
  let folder
  let win

  before(async () => {
    bus = await startSessionBus()
    fcitx = await startFcitx(bus.address)
    app = await App.start({ env: fcitxEnvironment(bus.address) })
    ;({ folder, win } = await startWithPictures(app, ['a.png', 'b.png']))
  })
  after(async () => {
    await app?.quit()
    await fcitx?.stop()
    await bus?.stop()
  })

  const card = () =>
    app.execute(`return {
      name: document.querySelector('.card-image')?.alt ?? null,
      chosen: [...document.querySelectorAll('.tag-input-pill > span')].map((s) => s.textContent),
      field: document.querySelector('.tag-input-custom')?.value ?? null,
    }`)

  /** E, the pinyin `letters`, space for the first candidate, Enter: all through the X server. */
  async function chooseByPinyin(letters, word) {
    const before = (await card()).chosen.length
    pressKey(win, 'e')
    await waitUntil(async () => (await focused(app)).className?.includes('tag-input-custom'))
    typeText(win, letters)
    // the input method's raw letters stand in the field while they are composed
    await waitUntil(async () => /^[a-z' ]+$/.test((await card()).field ?? ''))
    pressKey(win, 'space')
    await waitUntil(async () => (await card()).field === word)
    pressKey(win, 'Return')
    await waitUntil(async () => (await card()).chosen.length === before + 1)
  }

  test('the GTK module in use is fcitx5’s', () => {
    assert.ok(loadedInputMethodModules(app).includes('im-fcitx5'))
    assert.ok(!loadedInputMethodModules(app).includes('im-xim'))
  })

  test('E, a pinyin tag, E, a second pinyin tag, Enter: the picture is saved with both', async () => {
    await openView(app, '/tagging')
    const { name } = await waitUntil(async () => (await card()).name !== null && card())
    await chooseByPinyin('wanmei', '完美')
    // the closed field left the focus on the card, in nothing that composes
    const after = await focused(app)
    assert.notEqual(after.tag, 'INPUT')
    assert.notEqual(after.tag, 'BODY')
    await chooseByPinyin('kaixin', '开心')
    assert.deepEqual((await card()).chosen, ['完美', '开心'])
    pressKey(win, 'Return')
    const saved = name.replace('.png', '_taged_完美_开心.png')
    await waitUntil(() => readdirSync(folder).includes(saved))
  })

  test('Escape closes the field and the next E opens it again', async () => {
    await waitUntil(async () => (await card()).name === 'b.png')
    pressKey(win, 'e')
    await waitUntil(async () => (await focused(app)).className?.includes('tag-input-custom'))
    pressKey(win, 'Escape')
    await waitUntil(async () => (await card()).field === null)
    pressKey(win, 'e')
    await waitUntil(async () => (await focused(app)).className?.includes('tag-input-custom'))
    typeText(win, 'kaixin')
    await waitUntil(async () => /^[a-z' ]+$/.test((await card()).field ?? ''))
    screenshot(join(shots, 'tagging-composing.png'))
    await shot(app, 'tagging-pinyin-composing')
    pressKey(win, 'space')
    await waitUntil(async () => (await card()).field === '开心')
    pressKey(win, 'Escape')
    await waitUntil(async () => (await card()).field === null)
  })

  test('添加 clicked while a word is composed adds nothing, in the picker and in 标签管理', async () => {
    const vocabulary = savedTags(app)
    const composed = (text) => /^[a-z' ]+$/.test(text ?? '')

    // the picker of the tagging card
    pressKey(win, 'e')
    await waitUntil(async () => (await focused(app)).className?.includes('tag-input-custom'))
    typeText(win, 'xinxian')
    await waitUntil(async () => composed((await card()).field))
    await clickOnScreen(app, win, '.tag-input-custom-row .ow-btn', '添加')
    // the raw letters are gone, nothing is chosen, and the field still has the focus
    await waitUntil(async () => (await card()).field === '')
    assert.deepEqual((await card()).chosen, [])
    assert.ok((await focused(app)).className.includes('tag-input-custom'))
    typeText(win, 'xinxian')
    await waitUntil(async () => composed((await card()).field))
    pressKey(win, 'space')
    await waitUntil(async () => (await card()).field === '新鲜')
    await clickOnScreen(app, win, '.tag-input-custom-row .ow-btn', '添加')
    await waitUntil(async () => (await card()).chosen.includes('新鲜'))
    assert.deepEqual((await card()).chosen, ['新鲜'])

    // the field of 标签管理
    await openView(app, '/tags')
    const tagsField = () => app.execute(`return document.querySelector('.tags-add .tag-input')?.value ?? null`)
    const names = () => app.execute(`return [...document.querySelectorAll('.tag-name')].map((n) => n.textContent)`)
    await clickOnScreen(app, win, '.tags-add .tag-input')
    await waitUntil(async () => (await focused(app)).className?.includes('tag-input'))
    typeText(win, 'gaoxiao')
    await waitUntil(async () => composed(await tagsField()))
    await clickOnScreen(app, win, '.tags-add .ow-btn', '添加')
    await waitUntil(async () => (await tagsField()) === '')
    assert.ok(!(await names()).some((name) => /[a-z]/.test(name)), 'a half-composed tag was added')
    typeText(win, 'gaoxiao')
    await waitUntil(async () => composed(await tagsField()))
    pressKey(win, 'space')
    // fcitx5's first candidate for gaoxiao is 高校
    await waitUntil(async () => /^[^a-z' ]+$/.test((await tagsField()) ?? ''))
    const word = await tagsField()
    await clickOnScreen(app, win, '.tags-add .ow-btn', '添加')
    await waitUntil(async () => (await names()).includes(word))
    await waitUntil(() => savedTags(app).includes(word))
    assert.deepEqual(savedTags(app).filter((tag) => !vocabulary.includes(tag)).sort(), ['新鲜', word].sort())
  })
})
