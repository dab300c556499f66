import { describe, expect, test } from 'vitest'
import { decoderOf, jsonReply, type CommandName } from '@/bridge/commands'

// A host that answers each message from a table, and keeps what it was sent.
function host(answer: (message: string) => string) {
  const sent: string[] = []
  const post = async (message: string) => {
    sent.push(message)
    return answer(message)
  }
  return { sent, post }
}

describe('the JSON reply', () => {
  test.each<[string, string, unknown]>([
    ['a text', '"0.0.9"', '0.0.9'],
    ['null', 'null', null],
    [
      'a list of results',
      '[{"path":"/m/a.png","identity":"1:2"},{"error":"Permission denied"}]',
      [{ path: '/m/a.png', identity: '1:2' }, { error: 'Permission denied' }],
    ],
  ])('%s decodes to its value', async (_, reply, value) => {
    const { sent, post } = host(() => reply)
    await expect(jsonReply(post, 'load_tags', { a: 1 })).resolves.toEqual(value)
    expect(sent).toEqual(['{"cmd":"load_tags","args":{"a":1}}'])
  })

  test('a reply that is not JSON throws, and an error text passes as it is', async () => {
    await expect(jsonReply(host(() => '{oops').post, 'load_tags', {})).rejects.toBeInstanceOf(SyntaxError)
    const refused = async () => Promise.reject('Failed to read folder')
    await expect(jsonReply(refused, 'load_tags', {})).rejects.toBe('Failed to read folder')
  })
})

describe('each command decodes its reply', () => {
  test.each<CommandName>(['load_tags', 'rename_batch', 'identify_files', 'find_duplicates', 'trash_picture'])(
    '%s as one JSON text',
    async (name) => {
      const { sent, post } = host(() => '[]')
      await expect(decoderOf(name)(post, name, { folderPath: '/m' })).resolves.toEqual([])
      expect(sent).toEqual([JSON.stringify({ cmd: name, args: { folderPath: '/m' } })])
    },
  )

  test('scan_folder as its listing, asked for in parts, into the records', async () => {
    const { sent, post } = host((message) => {
      if (message.startsWith('{"cmd"')) return '[5,1,"/m/"]\na.png0000'
      return '[0,1]\nb_taged_x.png0809'
    })
    const files = await decoderOf('scan_folder')(post, 'scan_folder', { folderPath: '/m' })
    expect(files).toEqual([
      { name: 'a.png', path: '/m/a.png', is_tagged: false, tags: [] },
      { name: 'b_taged_x.png', path: '/m/b_taged_x.png', is_tagged: true, tags: ['x'] },
    ])
    expect(sent[0]).toBe('{"cmd":"scan_folder","args":{"folderPath":"/m"},"parts":true}')
    expect(sent.slice(1).every((message) => message === '{"more":5}')).toBe(true)
  })

  test('scan_folder refuses a plain JSON reply as no listing', async () => {
    const { post } = host(() => '[{"name":"a.png","path":"/m/a.png","is_tagged":false,"tags":[]}]')
    await expect(decoderOf('scan_folder')(post, 'scan_folder', { folderPath: '/m' })).rejects.toThrow(
      'not a listing of pictures',
    )
  })
})
