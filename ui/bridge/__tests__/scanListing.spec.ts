import { describe, expect, test } from 'vitest'
import type { MemeFile } from '@/domain/records'
import { expandListingPart, scanInParts } from '@/bridge/scanListing'

// Listings as the host writes them (names as they are, UTF-16 offsets of the tag text as two
// base-64 digits from '0'), against the plain records.
const record = (folder: string, name: string, tags: string[] | null): MemeFile => ({
  name,
  path: folder + name,
  is_tagged: tags !== null,
  tags: tags ?? [],
})
const span = (start: number, end: number) =>
  [start >> 6, start & 63, end >> 6, end & 63].map((d) => String.fromCharCode(48 + d)).join('')

// A host that answers the scan with one listing and has no further part to give.
const listed = (listing: string) =>
  scanInParts(async (message) => {
    if (message.startsWith('{"cmd"')) return listing
    throw 'no reply in progress'
  }, {})

describe('a listing in one part', () => {
  test.each<[string, string, MemeFile[]]>([
    ['an empty folder', '[0,0,"/m/"]\n', []],
    [
      'untagged and tagged names',
      '[0,2,"/m/"]\ncat.png/cat_taged_a_b.gif00000:0=',
      [record('/m/', 'cat.png', null), record('/m/', 'cat_taged_a_b.gif', ['a', 'b'])],
    ],
    [
      'Chinese and emoji, offsets counting a surrogate pair as two',
      `[0,1,"/home/u/\\u8868\\u60c5\\u5305/"]\n😀猫_taged_开心_😀.webp${span(10, 15)}`,
      [record('/home/u/表情包/', '😀猫_taged_开心_😀.webp', ['开心', '😀'])],
    ],
    [
      'quotes, backslashes, control characters and newlines in names',
      `[0,3,"/a \\"q\\" \\\\ f/"]\nquote".png/back\\slash_taged_x\ty.JPG/nl\n.bmp0000${span(17, 20)}0000`,
      [
        record('/a "q" \\ f/', 'quote".png', null),
        record('/a "q" \\ f/', 'back\\slash_taged_x\ty.JPG', ['x\ty']),
        record('/a "q" \\ f/', 'nl\n.bmp', null),
      ],
    ],
    [
      'empty parts are no tags; a marker with no tags is still tagged',
      `[0,3,"/m/"]\n_taged__a__b_.png/x_taged_.png/mytaged.png${span(7, 13)}${span(8, 8)}${span(11, 11)}`,
      [
        record('/m/', '_taged__a__b_.png', ['a', 'b']),
        record('/m/', 'x_taged_.png', []),
        record('/m/', 'mytaged.png', []),
      ],
    ],
    [
      'a Windows folder with its backslash separator',
      `[0,1,"D:\\\\\\u8868\\u60c5\\\\"]\na_taged_b.png${span(8, 9)}`,
      [record('D:\\表情\\', 'a_taged_b.png', ['b'])],
    ],
  ])('%s', async (_, listing, records) => {
    const decoded = await listed(listing)
    expect(decoded).toEqual(records)
    // the same value the plain JSON gives, key order included
    expect(JSON.stringify(decoded)).toBe(JSON.stringify(records))
  })

  test('each record gets its own tag list', async () => {
    const [a, b] = await listed('[0,2,"/m/"]\na.png/b.png00000000')
    expect(a?.tags).not.toBe(b?.tags)
  })

  test.each([
    ['no opening line', '[0,0,"/m/"]'],
    ['not an array', '{}\n'],
    ['no folder', '[0,0]\n'],
    ['a count beyond the names', '[0,2,"/m/"]\na.png00000000'],
    ['fewer offsets than names', '[0,2,"/m/"]\na.png/b.png0000'],
    ['text after an empty listing', '[0,0,"/m/"]\nx'],
    ['a negative count', '[0,-1,"/m/"]\n'],
    ['an offset past the name', `[0,1,"/m/"]\na.png${span(0, 6)}`],
    ['an end before its start', `[0,1,"/m/"]\na_taged_b.png${span(9, 8)}`],
    ['a digit out of range', '[0,1,"/m/"]\na.png0~00'],
    ['more parts promised than the host has', '[3,0,"/m/"]\n'],
  ])('%s is refused', async (_, listing) => {
    await expect(listed(listing)).rejects.toBeTruthy()
  })
})

test("later parts add to the records under the first part's folder", () => {
  const files: MemeFile[] = []
  expect(expandListingPart('[7,1,"/m/"]\na.png0000', files)).toEqual({ next: 7, folder: '/m/' })
  expect(expandListingPart(`[0,1]\nb_taged_x.png${span(8, 9)}`, files, '/m/')).toEqual({
    next: 0,
    folder: '/m/',
  })
  expect(files).toEqual([record('/m/', 'a.png', null), record('/m/', 'b_taged_x.png', ['x'])])
  expect(() => expandListingPart('[0,0,"/n/"]\n', files, '/m/')).toThrow('not a listing of pictures')
})
