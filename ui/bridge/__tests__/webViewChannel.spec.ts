import { afterEach, beforeEach, describe, expect, test } from 'vitest'
import { invokeCommand, localFileUrl } from '@/bridge/client'

// The Windows host's web view channel, played by the test: it keeps what the page posts and
// answers whenever the test says, in any order.
class FakeWebView {
  posted: string[] = []
  private listeners: ((event: { data: unknown }) => void)[] = []

  postMessage(message: string) {
    this.posted.push(message)
  }
  addEventListener(_type: 'message', listener: (event: { data: unknown }) => void) {
    this.listeners.push(listener)
  }
  deliver(data: unknown) {
    for (const listener of this.listeners) listener({ data })
  }
  /** The id and the request of the n-th posted message. */
  request(n: number) {
    const message = this.posted[n] ?? ''
    const end = message.indexOf('\n')
    return { id: message.slice(0, end), request: message.slice(end + 1) }
  }
}

let webview: FakeWebView

beforeEach(() => {
  webview = new FakeWebView()
  window.chrome = { webview }
})

afterEach(() => {
  delete window.chrome
})

describe('invokeCommand over the Windows web view', () => {
  test('each request carries its own id and the same JSON text as on Linux', async () => {
    const first = invokeCommand('scan_folder', { folderPath: 'D:\\表情' })
    const second = invokeCommand('load_tags')
    const [a, b] = [webview.request(0), webview.request(1)]
    expect(a.request).toBe('{"cmd":"scan_folder","args":{"folderPath":"D:\\\\表情"},"parts":true}')
    expect(b.request).toBe('{"cmd":"load_tags","args":{}}')
    expect(a.id).toMatch(/^\d+$/)
    expect(b.id).not.toBe(a.id)
    // The scan's listing is expanded into records, as on Linux.
    webview.deliver(`${a.id}\nok\n[0,1,"D:\\\\表情\\\\"]\ncat_taged_a.png0:0;`)
    webview.deliver(`${b.id}\nok\n["猫"]`)
    await expect(first).resolves.toEqual([
      { name: 'cat_taged_a.png', path: 'D:\\表情\\cat_taged_a.png', is_tagged: true, tags: ['a'] },
    ])
    await expect(second).resolves.toEqual(['猫'])
  })

  test('answers arriving in completion order reach the calls that asked', async () => {
    const slow = invokeCommand('scan_folder', { folderPath: 'D:\\' })
    const quick = invokeCommand('get_app_version')
    const [slowId, quickId] = [webview.request(0).id, webview.request(1).id]
    webview.deliver(`${quickId}\nok\n"0.0.9"`)
    await expect(quick).resolves.toBe('0.0.9')
    webview.deliver(`${slowId}\nerror\nFolder does not exist`)
    await expect(slow).rejects.toBe('Folder does not exist')
  })

  test.each([
    ['an answer to no pending call', (id: string) => `${Number(id) + 1000}\nok\n"x"`],
    ['an answer without a status line', (id: string) => `${id}`],
    ['a message that is not a string', () => ({ id: 1 })],
  ])('%s is ignored and the call still waits for its own answer', async (_case, stray) => {
    const call = invokeCommand('get_app_version')
    const { id } = webview.request(0)
    webview.deliver(stray(id))
    webview.deliver(`${id}\nok\n"0.0.9"`)
    await expect(call).resolves.toBe('0.0.9')
  })

  test('an error text rejects the call with exactly that text', async () => {
    const call = invokeCommand('rename_with_tags', { filePath: 'a', tags: [] })
    webview.deliver(`${webview.request(0).id}\nerror\nInvalid filename`)
    await expect(call).rejects.toBe('Invalid filename')
  })

  test('a result that is not JSON rejects with a text', async () => {
    const call = invokeCommand('load_tags')
    webview.deliver(`${webview.request(0).id}\nok\n{oops`)
    await expect(call).rejects.toMatch(/^Invalid reply to load_tags: /)
  })

  test('each answer settles its call once', async () => {
    const call = invokeCommand('get_app_version')
    const { id } = webview.request(0)
    webview.deliver(`${id}\nok\n"0.0.9"`)
    webview.deliver(`${id}\nerror\nlate`)
    await expect(call).resolves.toBe('0.0.9')
  })
})

describe('localFileUrl on the Windows web view', () => {
  test.each([
    ['D:\\表情\\猫.png', 'http://asset.localhost/D%3A%5C%E8%A1%A8%E6%83%85%5C%E7%8C%AB.png'],
    ['\\\\nas\\memes\\a b.gif', 'http://asset.localhost/%5C%5Cnas%5Cmemes%5Ca%20b.gif'],
    ['C:\\a\\..\\b.png', 'http://asset.localhost/C%3A%5Ca%5C..%5Cb.png'],
  ])('%j -> %j', (path, url) => {
    expect(localFileUrl(path)).toBe(url)
  })
})
