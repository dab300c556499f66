import assert from 'node:assert/strict'
import { readdirSync } from 'node:fs'
import { join } from 'node:path'
import { after, before, test } from 'node:test'

import { App } from './lib/app.mjs'
import { pressKey, typeText } from './lib/fixtures.mjs'
import { click, clickFound, openView, savedTags, startWithPictures } from './lib/page.mjs'
import { waitUntil } from './lib/wait.mjs'

let app
let folder
let win

before(async () => {
  app = await App.start()
  ;({ folder, win } = await startWithPictures(app, ['a.png', 'b.png', 'c.png', 'd_taged_旧_keep.png']))
})
after(async () => {
  await app?.quit()
})

const onDisk = () => readdirSync(folder).sort()
const tagsFile = () => savedTags(app)

function card() {
  return app.execute(`return {
    name: document.querySelector('.card-image')?.alt ?? null,
    counter: document.querySelector('.card-counter')?.textContent ?? null,
    label: document.querySelector('.card-label')?.textContent ?? null,
    chosen: [...document.querySelectorAll('.tag-input-pill > span')].map((s) => s.textContent),
    focus: document.activeElement?.className ?? null,
    none: document.querySelector('.tagging-none')?.textContent ?? null,
  }`)
}

async function waitForCard(check) {
  return waitUntil(async () => {
    const shown = await card()
    return check(shown) && shown
  })
}

/** E opens the custom tag field, the tag is typed and Enter chooses it; all from the keyboard. */
async function chooseCustomTag(tag) {
  const before = await card()
  pressKey(win, 'e')
  await waitForCard((shown) => shown.focus.includes('tag-input-custom'))
  typeText(win, tag)
  pressKey(win, 'Return')
  await waitForCard((shown) => shown.chosen.length === before.chosen.length + 1)
}

test('three pictures tagged from the keyboard carry their tags in their file names', async () => {
  await openView(app, '/tagging')
  const first = await waitForCard((shown) => shown.counter === '1 / 3')
  assert.equal(first.label, '选择标签')
  const plan = [['funny', 'cute'], ['funny'], ['wow']]
  const expected = []
  for (const [i, tags] of plan.entries()) {
    const shown = await waitForCard((current) => current.counter === `1 / ${3 - i}`)
    for (const tag of tags) await chooseCustomTag(tag)
    assert.deepEqual((await card()).chosen, tags)
    pressKey(win, 'Return') // Enter on the card saves and shows the next picture
    expected.push(shown.name.replace('.png', `_taged_${tags.join('_')}.png`))
    await waitUntil(() => onDisk().includes(expected.at(-1)))
  }
  const end = await waitForCard((shown) => shown.none !== null)
  assert.equal(end.none, '当前分类没有表情包')
  assert.deepEqual(onDisk(), [...expected, 'd_taged_旧_keep.png'].sort())
  assert.deepEqual(tagsFile().filter((tag) => ['funny', 'cute', 'wow', '旧', 'keep'].includes(tag)).sort(), [
    'cute', 'funny', 'keep', 'wow', '旧',
  ])
})

test('the tags of a tagged picture can be edited', async () => {
  await click(app, '.tagging-categories .ow-btn', '已打标签')
  await waitForCard((shown) => shown.counter === '1 / 4')
  for (let i = 0; i < 4 && (await card()).name !== 'd_taged_旧_keep.png'; i++) {
    const { counter } = await card()
    pressKey(win, 'Down')
    await waitForCard((shown) => shown.counter !== counter)
  }
  pressKey(win, 'e')
  const editing = await waitForCard((shown) => shown.label === '编辑标签')
  assert.deepEqual(editing.chosen, ['旧', 'keep'])
  await chooseCustomTag('new')
  await clickFound(
    app,
    `return [...document.querySelectorAll('.tag-input-pill')]
       .find((pill) => pill.textContent.startsWith('旧'))?.querySelector('.tag-input-remove') ?? null`,
  )
  await waitForCard((shown) => shown.chosen.join() === 'keep,new')
  pressKey(win, 'Return')
  await waitUntil(() => onDisk().includes('d_taged_keep_new.png'))
  const updated = await waitForCard((shown) => shown.label === '已有标签:')
  assert.equal(updated.name, 'd_taged_keep_new.png')
  assert.ok(!onDisk().includes('d_taged_旧_keep.png'))
})

test('deleting a tag takes it out of every file name and out of tags.json', async () => {
  await openView(app, '/tags')
  const carriers = onDisk().filter((name) => name.includes('funny'))
  assert.equal(carriers.length, 2)
  await clickFound(
    app,
    `return [...document.querySelectorAll('.tag-item')]
       .find((item) => item.querySelector('.tag-name').textContent === 'funny')?.querySelector('.tag-delete') ?? null`,
  )
  await waitUntil(() =>
    app.execute(`return ![...document.querySelectorAll('.tag-name')].some((n) => n.textContent === 'funny')`),
  )
  await waitUntil(() => !tagsFile().includes('funny'))
  assert.deepEqual(onDisk().filter((name) => name.includes('funny')), [])
  assert.ok(onDisk().some((name) => name.includes('_taged_cute')))
  assert.ok(tagsFile().includes('cute'))
})

test('a tag typed through a Chinese input method is added with its committed text', async () => {
  await click(app, '.tag-input')
  // what an input method sends: the composition, its end with the committed text, and the
  // Enter that committed it, which must not add yet
  await app.execute(`
    const field = document.querySelector('.tag-input')
    field.focus()
    field.dispatchEvent(new CompositionEvent('compositionstart', { bubbles: true, data: '' }))
    field.value = 'gao xing'
    field.dispatchEvent(new InputEvent('input', { bubbles: true, isComposing: true, data: 'gao xing' }))
    field.value = '高兴'
    field.dispatchEvent(new CompositionEvent('compositionend', { bubbles: true, data: '高兴' }))
    field.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, key: 'Enter', isComposing: true }))
    field.dispatchEvent(new KeyboardEvent('keyup', { bubbles: true, key: 'Enter' }))`)
  const names = () => app.execute(`return [...document.querySelectorAll('.tag-name')].map((n) => n.textContent)`)
  assert.ok(!(await names()).includes('高兴'))
  assert.equal(await app.execute('return document.querySelector(".tag-input").value'), '高兴')

  pressKey(win, 'Return')
  await waitUntil(async () => (await names()).includes('高兴'))
  assert.equal(await app.execute('return document.querySelector(".tag-input").value'), '')
  assert.equal(await app.execute('return document.activeElement === document.querySelector(".tag-input")'), true)
  await waitUntil(() => tagsFile().includes('高兴'))
})
