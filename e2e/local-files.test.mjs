import assert from 'node:assert/strict'
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { after, before, test } from 'node:test'

import { App, PAGE_CLIENT, START_PAGE } from './lib/app.mjs'
import { localFileUrl, pngPicture } from './lib/fixtures.mjs'

let app
let folder
let picture

before(async () => {
  folder = join(mkdtempSync(join(tmpdir(), 'meme-pictures-')), '表情 100% #1')
  mkdirSync(join(folder, 'sub'), { recursive: true })
  picture = join(folder, '猫 笑#1%_taged_开心.png')
  writeFileSync(picture, pngPicture(37, 23))
  app = await App.start()
  await app.navigate(START_PAGE)
})
after(async () => {
  await app?.quit()
  if (folder) rmSync(join(folder, '..'), { recursive: true, force: true })
})

/** naturalWidth of the picture at `url` in an <img>, or 'error' when it does not load. */
function loadImage(url) {
  return app.evaluate(
    `const img = document.createElement('img')
     document.body.append(img)
     try {
       return await new Promise((done) => {
         img.onload = () => done(img.naturalWidth)
         img.onerror = () => done('error')
         img.src = args[0]
       })
     } finally {
       img.remove()
     }`,
    url,
  )
}

test('a picture in a folder named with Chinese, blanks, "%" and "#" loads', async () => {
  assert.equal(await loadImage(localFileUrl(picture)), 37)
})

test('the page can fetch a picture: image type and access for its origin', async () => {
  const answer = await app.evaluate(
    `const r = await fetch(args[0])
     return [r.status, r.headers.get('content-type'), (await r.arrayBuffer()).byteLength]`,
    localFileUrl(picture),
  )
  assert.deepEqual(answer, [200, 'image/png', pngPicture(37, 23).length])
})

test('a missing file, a missing folder and a folder do not load', async () => {
  const cases = [
    ['missing file', localFileUrl(join(folder, 'gone.png'))],
    ['missing folder', localFileUrl('/nonexistent 目录/a.png')],
    ['a folder', localFileUrl(join(folder, 'sub'))],
  ]
  for (const [name, url] of cases) assert.equal(await loadImage(url), 'error', `${name}: ${url}`)
})

test('a path through ".." is refused, even where it leads to a picture', async () => {
  const throughParent = join(folder, 'sub') + '/../' + picture.split('/').pop()
  assert.equal(await loadImage(localFileUrl(throughParent)), 'error')
})

test('the main view does not leave the stored pages', async () => {
  const unloading = await app.evaluate(
    `${PAGE_CLIENT}
     let unloading = false
     addEventListener('beforeunload', () => { unloading = true })
     location.href = args[0]
     // the navigation starts from a task queued before this one; the host takes its decision on
     // it before the command after it, whose answer thus comes after the decision
     await new Promise((done) => setTimeout(done))
     await invokeCommand('get_app_version')
     return unloading`,
    localFileUrl(picture),
  )
  assert.equal(unloading, false)
  assert.equal(await app.execute('return location.href'), START_PAGE)
})
