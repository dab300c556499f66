import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'

import { App } from './lib/app.mjs'
import { pressKey } from './lib/fixtures.mjs'
import { openView, shot, startWithPictures } from './lib/page.mjs'
import { waitUntil } from './lib/wait.mjs'

let app
let win

before(async () => {
  app = await App.start()
  ;({ win } = await startWithPictures(app, ['a.png', 'b_taged_开心.png']))
})
after(async () => {
  await app?.quit()
})

// How the focused element shows the focus: its outline, a ring drawn inside it, or the frame of
// the kit's field around it; null when nothing shows it.
function focusShown() {
  return app.execute(`
    const element = document.activeElement
    if (!element || element === document.body) return { tag: 'body', shown: null, again: false }
    const again = element.dataset.focusSeen === 'yes'
    element.dataset.focusSeen = 'yes'
    const style = getComputedStyle(element)
    const frame = element.closest('.ow-input-outer')
    const clipped = [element, element.parentElement].some((e) => e && getComputedStyle(e).clipPath !== 'none')
    const shown =
      // an outline clipped to the element's shape (the kit's cut corners) is not seen
      !clipped && style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) > 0 ? 'outline'
      : style.boxShadow !== 'none' ? 'ring'
      : frame && getComputedStyle(frame).backgroundColor === 'rgb(240, 100, 20)' ? 'frame'
      : style.borderColor === 'rgb(240, 100, 20)' ? 'border'
      : null
    const tag = element.tagName + '.' + element.className + ' ' + (element.parentElement?.textContent ?? '').trim().slice(0, 12)
    return { tag, shown, again }`)
}

test('every button and field that Tab reaches shows the focus', async () => {
  await openView(app, '/tags')
  const seen = []
  for (let i = 0; i < 80; i++) {
    pressKey(win, 'Tab')
    const focused = await focusShown()
    if (focused.again) break
    seen.push(focused)
    if (i === 1) await shot(app, 'keyboard-focus-sidebar')
  }
  // the sidebar's buttons, each tag's delete button, the new tag's field and its button
  assert.ok(seen.length > 8, JSON.stringify(seen))
  assert.deepEqual(
    seen.filter((focused) => focused.shown === null),
    [],
  )
  assert.ok(seen.some((focused) => focused.shown === 'frame' || focused.shown === 'border'))
  assert.ok(seen.some((focused) => focused.shown === 'ring'))
})
