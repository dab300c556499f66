import { describe, expect, test } from 'vitest'
import { decodeReply } from '@/stores/packedReplies'
import type { MemeFile } from '@/stores/memes'

// Packed texts as the host writes them (ASCII, \u escapes, UTF-16 offsets of the tag text),
// against the plain records.
const record = (folder: string, name: string, tags: string[] | null): MemeFile => ({
  name,
  path: folder + name,
  is_tagged: tags !== null,
  tags: tags ?? [],
})

describe('decodeReply of scan_folder', () => {
  test.each<[string, string, MemeFile[]]>([
    ['an empty folder', '["/m/"]', []],
    [
      'untagged and tagged names',
      '["/m/","cat.png",0,0,"cat_taged_a_b.gif",10,13]',
      [record('/m/', 'cat.png', null), record('/m/', 'cat_taged_a_b.gif', ['a', 'b'])],
    ],
    [
      'Chinese and emoji as \\u escapes, offsets counting a surrogate pair as two',
      '["/home/u/\\u8868\\u60c5\\u5305/","\\ud83d\\ude00\\u732b_taged_\\u5f00\\u5fc3_\\ud83d\\ude00.webp",10,15]',
      [record('/home/u/表情包/', '😀猫_taged_开心_😀.webp', ['开心', '😀'])],
    ],
    [
      'quotes, backslashes and control characters',
      '["/a \\"q\\" \\\\ f/","quote\\".png",0,0,"back\\\\slash_taged_x\\ty.JPG",17,20,"nl\\n.bmp",0,0]',
      [
        record('/a "q" \\ f/', 'quote".png', null),
        record('/a "q" \\ f/', 'back\\slash_taged_x\ty.JPG', ['x\ty']),
        record('/a "q" \\ f/', 'nl\n.bmp', null),
      ],
    ],
    [
      'empty parts are no tags; a marker with no tags is still tagged',
      '["/m/","_taged__a__b_.png",7,13,"x_taged_.png",8,8,"mytaged.png",11,11]',
      [
        record('/m/', '_taged__a__b_.png', ['a', 'b']),
        record('/m/', 'x_taged_.png', []),
        record('/m/', 'mytaged.png', []),
      ],
    ],
    [
      'a Windows folder with its backslash separator',
      '["D:\\\\\\u8868\\u60c5\\\\","a_taged_b.png",8,9]',
      [record('D:\\表情\\', 'a_taged_b.png', ['b'])],
    ],
  ])('%s', (_, packed, records) => {
    const decoded = decodeReply('scan_folder', packed)
    expect(decoded).toEqual(records)
    // the same value the plain JSON gives, key order included
    expect(JSON.stringify(decoded)).toBe(JSON.stringify(records))
  })

  test('each record gets its own tag list', () => {
    const [a, b] = decodeReply('scan_folder', '["/m/","a.png",0,0,"b.png",0,0]') as MemeFile[]
    expect(a?.tags).not.toBe(b?.tags)
  })

  test.each(['{}', '[]', '["/m/","a.png",0]', '["/m/",1,0,0]', '["/m/","a.png","0",0]', '[0,"a.png",0,0]'])(
    '%s is refused',
    (packed) => {
      expect(() => decodeReply('scan_folder', packed)).toThrow('not a packed list of pictures')
    },
  )
})

test.each([
  ['get_app_version', '"0.0.9"', '0.0.9'],
  ['load_tags', '["开心","a\\"b"]', ['开心', 'a"b']],
  ['any', '[{"name":"a.png"}]', [{ name: 'a.png' }]],
])('other replies are their JSON value: %s %s', (name, text, value) => {
  expect(decodeReply(name, text)).toEqual(value)
})
