import { afterEach, describe, expect, test, vi } from 'vitest'
import { BRIDGE_MISSING, gridPictureUrl, invokeCommand, localFileUrl } from '@/bridge/client'
import { bumpPictureRevision } from '@/bridge/pictureRevisions'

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

test('gridPictureUrl asks for the grid picture by a query the encoded path cannot hold', () => {
  expect(gridPictureUrl('/a/b?thumb.png')).toBe('asset://localhost/%2Fa%2Fb%3Fthumb.png?thumb')
})

test('a picture written since carries its revision in a query the hosts pass over, a new one each time', () => {
  const path = '/a/v=1?thumb.png'
  bumpPictureRevision(path)
  const grid = gridPictureUrl(path)
  const whole = localFileUrl(path)
  expect(grid).toMatch(/^asset:\/\/localhost\/%2Fa%2Fv%3D1%3Fthumb\.png\?thumb&v=\d+$/)
  expect(whole).toMatch(/^asset:\/\/localhost\/%2Fa%2Fv%3D1%3Fthumb\.png\?v=\d+$/)
  bumpPictureRevision(path)
  expect(gridPictureUrl(path)).not.toBe(grid)
  expect(localFileUrl(path)).not.toBe(whole)
  expect(gridPictureUrl('/a/other.png')).toBe('asset://localhost/%2Fa%2Fother.png?thumb')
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
    ['["开心","a\\"b"]', ['开心', 'a"b']],
    [
      '[{"name":"a.png","path":"/a.png","is_tagged":false,"tags":[]}]',
      [{ name: 'a.png', path: '/a.png', is_tagged: false, tags: [] }],
    ],
  ])('the reply %s resolves to its JSON value', async (reply, value) => {
    bridge(async () => reply)
    await expect(invokeCommand('load_tags')).resolves.toEqual(value)
  })

  test('posts the name and the arguments as one JSON text; no arguments send {}', async () => {
    const postMessage = bridge(async () => 'null')
    await invokeCommand('load_tags')
    await invokeCommand('save_settings', { folderPath: '/表情' })
    expect(postMessage.mock.calls.map(([message]) => message)).toEqual([
      '{"cmd":"load_tags","args":{}}',
      '{"cmd":"save_settings","args":{"folderPath":"/表情"}}',
    ])
  })

  describe('a scan in parts', () => {
    // A host that lists the pictures a, b, c, ... one part each, under the reply number 5.
    function partsHost(names: string[]) {
      const parts = names.map((name, i) => {
        const next = i === names.length - 1 ? 0 : 5
        return i === 0 ? `[${next},1,"/表情/"]\n${name}0000` : `[${next},1]\n${name}0000`
      })
      let given = 0
      return bridge(async (message) => {
        if (message.startsWith('{"cmd"')) return parts[given++]
        if (message !== '{"more":5}') throw new Error(`unexpected ${message}`)
        if (given === parts.length) throw new Error('no reply in progress has the number 5')
        return parts[given++]
      })
    }

    test('asks for the first part, then the rest ahead, and resolves with every record', async () => {
      const postMessage = partsHost(['a.png', 'b.png', 'c.png', 'd.png'])
      const files = await invokeCommand('scan_folder', { folderPath: '/表情' })
      expect(files.map((f) => f.path)).toEqual(['/表情/a.png', '/表情/b.png', '/表情/c.png', '/表情/d.png'])
      const sent = postMessage.mock.calls.map(([message]) => message)
      expect(sent[0]).toBe('{"cmd":"scan_folder","args":{"folderPath":"/表情"},"parts":true}')
      // three parts after the first, and one asked past the end, whose refusal is no error
      expect(sent.slice(1)).toEqual(Array(4).fill('{"more":5}'))
    })

    test('a folder in one part asks nothing more', async () => {
      const postMessage = partsHost(['a.png'])
      await expect(invokeCommand('scan_folder', { folderPath: '/表情' })).resolves.toHaveLength(1)
      expect(postMessage).toHaveBeenCalledTimes(1)
    })

    test.each([
      [
        'an error in a later part rejects with its text',
        new Error('Failed to read entry: x'),
        'Failed to read entry: x',
      ],
      [
        'a part under another number is refused',
        '[9,1]\nb.png0000',
        'Invalid reply to scan_folder: not a listing of pictures',
      ],
    ])('%s', async (_, second, rejection) => {
      bridge(async (message) => {
        if (message.startsWith('{"cmd"')) return '[5,1,"/m/"]\na.png0000'
        if (second instanceof Error) throw second
        return second
      })
      await expect(invokeCommand('scan_folder', { folderPath: '/m' })).rejects.toBe(rejection)
    })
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
