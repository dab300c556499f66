// Renaming and merging a tag from its pill in the tag management view, and a tag list too long
// for a file name refused in the tagging view's picker: what the user sees and what lands on disk.
import assert from 'node:assert/strict'
import { readdirSync } from 'node:fs'
import { after, before, test } from 'node:test'

import { App } from './lib/app.mjs'
import { pasteText, pressKey, typeText } from './lib/fixtures.mjs'
import { click, doubleClickFound, openView, savedTags, shot, startWithPictures } from './lib/page.mjs'
import { waitUntil } from './lib/wait.mjs'

let app
let folder
let win

const pictures = ['a_taged_猫.png', 'b_taged_猫_开心_猫咪.png', 'c_taged_猫咪.png', 'd.png']

before(async () => {
  app = await App.start()
  ;({ folder, win } = await startWithPictures(app, pictures))
})
after(async () => {
  await app?.quit()
})

const onDisk = () => readdirSync(folder).sort()
const tagsFile = () => savedTags(app)
const pillNames = () => app.execute(`return [...document.querySelectorAll('.tag-name')].map((n) => n.textContent)`)

/** Double-clicks the name of the pill of `tag` and waits for its field to hold the focus. */
async function openRenameField(tag) {
  await doubleClickFound(
    app,
    `return [...document.querySelectorAll('.tag-name')].find((n) => n.textContent === arguments[0]) ?? null`,
    tag,
  )
  return waitUntil(() =>
    app.execute(`const field = document.querySelector('.tag-rename')
      return field && document.activeElement === field && { value: field.value,
        selected: field.value.slice(field.selectionStart, field.selectionEnd) }`),
  )
}

test('a double-click on a pill turns its name into a field; Enter renames the tag in every picture', async () => {
  await openView(app, '/tags')
  await waitUntil(async () => (await pillNames()).includes('开心'))
  const field = await openRenameField('开心')
  assert.deepEqual(field, { value: '开心', selected: '开心' })
  typeText(win, 'happy')
  await waitUntil(() => app.execute(`return document.querySelector('.tag-rename')?.value === 'happy'`))
  await shot(app, 'tag-rename-field')
  pressKey(win, 'Return')

  await waitUntil(() => onDisk().includes('b_taged_猫_happy_猫咪.png'))
  await waitUntil(() => tagsFile().includes('happy') && !tagsFile().includes('开心'))
  assert.deepEqual(onDisk(), ['a_taged_猫.png', 'b_taged_猫_happy_猫咪.png', 'c_taged_猫咪.png', 'd.png'])
  await waitUntil(async () => (await pillNames()).includes('happy'))
  assert.ok(!(await pillNames()).includes('开心'))
  assert.equal(await app.execute(`return document.querySelector('.tag-rename')`), null)
})

test('Escape leaves the field and renames nothing', async () => {
  await openRenameField('happy')
  typeText(win, 'other')
  pressKey(win, 'Escape')
  await waitUntil(() => app.execute(`return document.querySelector('.tag-rename') === null`))
  assert.ok((await pillNames()).includes('happy'))
  assert.ok(onDisk().includes('b_taged_猫_happy_猫咪.png'))
})

test('renaming to a name that already is a tag merges them: a picture carrying both keeps one, at the first place', async () => {
  await openRenameField('猫')
  pasteText(win, '猫咪')
  await waitUntil(() => app.execute(`return document.querySelector('.tag-rename')?.value === '猫咪'`))
  pressKey(win, 'Return')
  await waitUntil(() => onDisk().includes('b_taged_猫咪_happy.png'))
  await waitUntil(() => !tagsFile().includes('猫'))
  // a_taged_猫.png would become a_taged_猫咪.png, which no other picture bears: renamed
  assert.deepEqual(onDisk(), ['a_taged_猫咪.png', 'b_taged_猫咪_happy.png', 'c_taged_猫咪.png', 'd.png'])
  assert.ok(tagsFile().includes('猫咪'))
  await waitUntil(async () => !(await pillNames()).includes('猫'))
})

test('a tag list too long for the file name is refused in the picker, saying by how much, and nothing is renamed', async () => {
  await openView(app, '/tagging')
  await waitUntil(() => app.execute(`return document.querySelector('.card-image')?.alt === 'd.png'`))
  await click(app, '.tag-input-open')
  await click(app, '.tag-input-custom')
  // d_taged_ + 250 letters + .png: 262 bytes, 7 over
  pasteText(win, 'x'.repeat(250))
  await waitUntil(() => app.execute(`return document.querySelector('.tag-input-custom')?.value.length === 250`))
  pressKey(win, 'Return')
  const message = await waitUntil(() =>
    app.execute(`return document.querySelector('.tag-input-error')?.textContent ?? null`),
  )
  assert.equal(message, '标签太长：文件名会超出系统上限 7 个字节，请减少或缩短标签')
  await shot(app, 'tag-list-too-long')
  assert.deepEqual(await app.execute(`return [...document.querySelectorAll('.tag-input-pill')].length`), 0)
  assert.ok(!tagsFile().includes('x'.repeat(250)))
  assert.ok(onDisk().includes('d.png'))
})
