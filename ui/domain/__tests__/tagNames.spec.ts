import { describe, expect, test } from 'vitest'
import type { Platform } from '@/domain/tagNames'
import { buildTaggedName, nameLength, tagCharacterError, tagListError } from '@/domain/tagNames'

describe('buildTaggedName builds what the backend builds', () => {
  test.each([
    ['cat.png', ['funny', 'cute'], 'cat_taged_funny_cute.png'],
    ['cat_taged_funny_cute.png', ['sad'], 'cat_taged_sad.png'],
    ['Cat.Photo.JPG', ['happy'], 'Cat.Photo_taged_happy.JPG'],
    ['cat_taged_funny.png', [], 'cat_taged_.png'],
    ['notaged.gif', ['fun'], 'notaged_taged_fun.gif'],
    ['a__taged__b_.webp', ['c'], 'a__taged_c.webp'],
    ['taged_x.png', ['y'], '_taged_y.png'],
    ['x_taged_a_taged_b.png', ['c'], 'x_taged_c.png'],
    ['readme', ['a'], 'readme_taged_a'],
    ['file.', ['a'], 'file_taged_a'],
    ['a.b.', ['c'], 'a.b_taged_c.'],
    ['.png', ['a'], '_taged_a'],
    ['cat_TAGED_x.png', ['y'], 'cat_TAGED_x_taged_y.png'],
    ['猫.webp', ['开心'], '猫_taged_开心.webp'],
  ])('%s with %j gives %s', (name, tags, built) => {
    expect(buildTaggedName(name, tags)).toBe(built)
  })
})

describe('the name-length boundary', () => {
  // "p_taged_" and ".png" take 12 of the 255
  test.each([
    ['linux', 'a'.repeat(243), null],
    ['linux', 'a'.repeat(244), 1],
    ['linux', '猫'.repeat(81), null], // 243 bytes
    ['linux', '猫'.repeat(82), 3],
    ['windows', '猫'.repeat(243), null], // 243 units, 729 bytes
    ['windows', '猫'.repeat(244), 1],
    ['windows', '😀'.repeat(121) + 'a', null], // two units each outside the BMP
    ['windows', '😀'.repeat(122), 1],
  ] as const)('on %s, a tag of %#', (platform, tag, over) => {
    const error = tagListError('p.png', [tag], platform)
    if (over === null) expect(error).toBeNull()
    else
      expect(error).toBe(
        `标签太长：文件名会超出系统上限 ${over} ${platform === 'windows' ? '个字符' : '个字节'}，请减少或缩短标签`,
      )
  })

  test('the separators between tags count', () => {
    expect(nameLength(buildTaggedName('p.png', ['a'.repeat(121), 'b'.repeat(121)]), 'linux')).toBe(255)
    expect(tagListError('p.png', ['a'.repeat(121), 'b'.repeat(121)], 'linux')).toBeNull()
    expect(tagListError('p.png', ['a'.repeat(121), 'b'.repeat(121), ''], 'linux')).not.toBeNull()
  })
})

describe('characters a name cannot hold', () => {
  const cases: [Platform, string, string | null][] = [
    ['linux', 'a/b', '标签不能包含字符 “/”'],
    ['linux', 'a\\b', '标签不能包含字符 “\\”'],
    ['linux', 'a\0b', '标签不能包含控制字符 U+0000'],
    ['linux', 'a:b<>|?*"', null],
    ['linux', 'a.', null],
    ['linux', '开心 😀', null],
    ...[...'<>:"/\\|?*'].map((char): [Platform, string, string] => [
      'windows',
      `a${char}b`,
      `标签不能包含字符 “${char}”`,
    ]),
    ['windows', 'a\tb', '标签不能包含控制字符 U+0009'],
    ['windows', 'a.', '标签不能以 “.” 结尾'],
    ['windows', 'a ', '标签不能以空格结尾'],
    ['windows', 'a.b c', null],
    ['windows', '开心', null],
  ]
  test.each(cases)('on %s, %j', (platform, tag, error) => {
    expect(tagCharacterError(tag, platform)).toBe(error)
  })
})
