import { describe, expect, test } from 'vitest'
import type { MemeFile } from '@/domain/records'
import type { Platform } from '@/domain/tagNames'
import { baseFromWords, nameFromWords, planNames, saysNothing, WORDS_NAME_LONGEST } from '@/domain/wordNames'

describe('names that say nothing', () => {
  test.each([
    ['IMG_4021.jpg', true],
    ['IMG_20230101_123456.jpg', true],
    ['IMG-20230101-WA0001.jpeg', true],
    ['img4021.PNG', true],
    ['DSC_0012.JPG', true],
    ['PXL_20230101_123456789.jpg', true],
    ['mmexport1699123456789.jpg', true],
    ['mmexport1699123456789 (2).jpg', true],
    ['wx_camera_1699123456789.jpg', true],
    ['微信图片_20230104123456.png', true],
    ['微信图片_20230104123456_12.png', true],
    ['QQ图片20230104123456.gif', true],
    ['粘贴_20270104_120000.png', true],
    ['粘贴_20270104_120000 (3).png', true],
    ['Screenshot_20230101-123456_WeChat.png', true],
    ['Screenshot 2023-01-01 at 12.00.00.png', true],
    ['屏幕截图 2023-01-01 123456.png', true],
    ['Snipaste_2023-01-01_12-00-00.png', true],
    ['d41d8cd98f00b204e9800998ecf8427e.gif', true],
    ['0123456789abcdef.webp', true],
    ['123e4567-e89b-12d3-a456-426614174000.png', true],
    // the tags say something, the base still nothing: it is named, the tags kept
    ['IMG_4021_taged_开心.jpg', true],
    ['我太难了.png', false],
    ['IMG_cat.jpg', false],
    ['images of cats.png', false],
    ['猫猫_taged_IMG_1.png', false],
    ['Screenshot of my cat.png', false],
    ['deadbeef.png', false],
    ['mmexport.png', false],
    ['微信图片.png', false],
  ])('%s: %s', (name, nothing) => {
    expect(saysNothing(name)).toBe(nothing)
  })
})

describe('the base words give a name', () => {
  test.each([
    ['我太难了', '我太难了'],
    ['  你礼貌吗  ', '你礼貌吗'],
    ['你礼貌吗?', '你礼貌吗'],
    ['a/b\\c:d*e', 'a b c d e'],
    ['下班_了', '下班 了'],
    ['..hidden', 'hidden'],
    ['end.', 'end'],
    ['one\n\ttwo', 'one two'],
    ['长'.repeat(WORDS_NAME_LONGEST + 10), '长'.repeat(WORDS_NAME_LONGEST)],
    ['😀'.repeat(WORDS_NAME_LONGEST + 1), '😀'.repeat(WORDS_NAME_LONGEST)],
    ['', null],
    ['?*', null],
    ['IMG_1234', null],
    ['I was taged', null],
  ])('%j gives %j', (words, base) => {
    expect(baseFromWords(words)).toBe(base)
  })
})

describe('the name from the words', () => {
  const none = () => false
  test.each<[string, string[], string, string[], string | null]>([
    ['IMG_1.jpg', [], '我太难了', [], '我太难了.jpg'],
    ['IMG_1_taged_开心_难过.PNG', ['开心', '难过'], '我太难了', [], '我太难了_taged_开心_难过.PNG'],
    ['IMG_1.jpg', [], '我太难了', ['我太难了.jpg'], '我太难了 (2).jpg'],
    ['IMG_1.jpg', [], '我太难了', ['我太难了.jpg', '我太难了 (2).jpg'], '我太难了 (3).jpg'],
    ['IMG_1.jpg', [], '???', [], null],
  ])('%s with %j and the words %j, beside %j: %j', (name, tags, words, taken, expected) => {
    expect(nameFromWords(name, tags, words, 'linux', (candidate) => taken.includes(candidate))).toBe(expected)
  })

  // 255 bytes of UTF-8 on Linux, 255 UTF-16 units on Windows
  test.each([
    ['linux', 70],
    ['windows', 230],
  ] as const)('cut by whole characters to the longest name on %s', (platform, tagLength) => {
    const longest = 255
    const tags = ['标'.repeat(tagLength)]
    const name = nameFromWords('IMG_1.png', tags, '字'.repeat(40), platform, none) as string
    const length = platform === 'windows' ? name.length : new TextEncoder().encode(name).length
    expect(length).toBeLessThanOrEqual(longest)
    expect(name).toMatch(/^字+_taged_标+\.png$/)
    // as long as it can be: one character more would not fit
    const oneMore = name.replace('字', '字字')
    expect(platform === 'windows' ? oneMore.length : new TextEncoder().encode(oneMore).length).toBeGreaterThan(longest)
  })
})

describe('the naming plan', () => {
  const file = (name: string, tags: string[] = []): MemeFile => ({
    name,
    path: `/m/${name}`,
    is_tagged: tags.length > 0,
    tags,
  })
  const words: Record<string, string> = {
    'IMG_1.jpg': '我太难了',
    'IMG_2.jpg': '我太难了',
    'mmexport1.png': '摸鱼',
    'good.png': '摸鱼',
    'IMG_3.jpg': '???',
  }

  test.each<[Platform, string[], [string, string][]]>([
    [
      'linux',
      ['我太难了.jpg'],
      [
        ['IMG_1.jpg', '我太难了 (2).jpg'],
        ['IMG_2.jpg', '我太难了 (3).jpg'],
        ['mmexport1.png', '摸鱼.png'],
      ],
    ],
    [
      'windows',
      ['摸鱼.PNG'],
      [
        ['IMG_1.jpg', '我太难了.jpg'],
        ['IMG_2.jpg', '我太难了 (2).jpg'],
        ['mmexport1.png', '摸鱼 (2).png'],
      ],
    ],
  ])('on %s, beside %j: %j', (platform, others, expected) => {
    const files = ['IMG_1.jpg', 'IMG_2.jpg', 'mmexport1.png', 'good.png', 'IMG_3.jpg', 'IMG_4.jpg'].map((name) =>
      file(name),
    )
    const rows = planNames(files, (f) => words[f.name], platform, [...files.map((f) => f.name), ...others])
    expect(rows.map((row) => [row.oldName, row.newName])).toEqual(expected)
    expect(rows[0]?.file).toBe(files[0])
  })
})
