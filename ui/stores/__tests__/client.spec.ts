import { afterEach, describe, expect, test, vi } from 'vitest'
import { BRIDGE_MISSING, invokeCommand, localFileUrl } from '@/stores/client'

describe('localFileUrl', () => {
  test.each([
    ['/home/u/cat.png', 'asset://localhost/%2Fhome%2Fu%2Fcat.png'],
    ['/home/u/表情 包/50%#.png', 'asset://localhost/%2Fhome%2Fu%2F%E8%A1%A8%E6%83%85%20%E5%8C%85%2F50%25%23.png'],
    ['/a/b?c&d=e+f.gif', 'asset://localhost/%2Fa%2Fb%3Fc%26d%3De%2Bf.gif'],
    ["/a/it's (1)!~*.jpg", "asset://localhost/%2Fa%2Fit's%20(1)!~*.jpg"],
    ['/a/😀.webp', 'asset://localhost/%2Fa%2F%F0%9F%98%80.webp'],
    ['/a//b/../c.png', 'asset://localhost/%2Fa%2F%2Fb%2F..%2Fc.png'],
    ['D:\\表情\\猫.png', 'asset://localhost/D%3A%5C%E8%A1%A8%E6%83%85%5C%E7%8C%AB.png'],
  ])('%j -> %j', (path, url) => {
    expect(localFileUrl(path)).toBe(url)
  })
})

describe('invokeCommand', () => {
  afterEach(() => {
    delete window.webkit
  })

  function bridge(answer: (message: string) => Promise<unknown>) {
    const postMessage = vi.fn(answer)
    window.webkit = { messageHandlers: { ipc: { postMessage } } }
    return postMessage
  }

  test.each([
    ['"0.0.9"', '0.0.9'],
    ['null', null],
    ['[{"name":"a.png","path":"/a.png","is_tagged":false,"tags":[]}]', [{ name: 'a.png', path: '/a.png', is_tagged: false, tags: [] }]],
  ])('the reply %s resolves to its JSON value', async (reply, value) => {
    bridge(async () => reply)
    await expect(invokeCommand('any')).resolves.toEqual(value)
  })

  test('posts the name and the arguments as one JSON text; no arguments send {}', async () => {
    const postMessage = bridge(async (message) => (message.includes('scan_folder') ? '["/表情/"]' : 'null'))
    await invokeCommand('scan_folder', { folderPath: '/表情' })
    await invokeCommand('load_tags')
    expect(postMessage.mock.calls.map(([message]) => message)).toEqual([
      '{"cmd":"scan_folder","args":{"folderPath":"/表情"}}',
      '{"cmd":"load_tags","args":{}}',
    ])
  })

  test('a command error rejects with exactly its text, as a string', async () => {
    bridge(async () => {
      throw new Error('Failed to read folder: No such file or directory (os error 2)')
    })
    const rejection = await invokeCommand('scan_folder', { folderPath: '/x' }).catch((e: unknown) => e)
    expect(rejection).toBe('Failed to read folder: No such file or directory (os error 2)')
  })

  test('a missing bridge rejects every command with a clear text', async () => {
    const rejection = await invokeCommand('load_settings').catch((e: unknown) => e)
    expect(rejection).toBe(`${BRIDGE_MISSING}: load_settings`)
  })

  test('a reply that is not JSON rejects with a text', async () => {
    bridge(async () => '{oops')
    const rejection = await invokeCommand('load_tags').catch((e: unknown) => e)
    expect(typeof rejection).toBe('string')
    expect(rejection).toMatch(/^Invalid reply to load_tags: /)
  })
})
