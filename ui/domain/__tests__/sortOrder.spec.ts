import { describe, expect, test } from 'vitest'
import { favouriteToggled } from '@/domain/favourites'
import type { MemeFile } from '@/domain/records'
import { isSortOrder, orderFiles, type SortOrder } from '@/domain/sortOrder'

function meme(name: string): MemeFile {
  return { name, path: `/memes/${name}`, is_tagged: false, tags: [] }
}

// the folder's order, with a time and a count each (a time left out is not known yet)
const folder: [name: string, time: number | undefined, count: number][] = [
  ['张三.png', 300, 2],
  ['图10.png', 100, 0],
  ['b.gif', 300, 5],
  ['阿狸.jpg', undefined, 0],
  ['图2.png', 200, 2],
  ['A.webp', 50, 1],
]
const files = folder.map(([name]) => meme(name))
const keys = {
  timeOf: (file: MemeFile) => folder.find(([name]) => name === file.name)?.[1],
  countOf: (file: MemeFile) => folder.find(([name]) => name === file.name)?.[2] ?? 0,
}

describe('orders', () => {
  test.each<[SortOrder, string[]]>([
    ['default', ['张三.png', '图10.png', 'b.gif', '阿狸.jpg', '图2.png', 'A.webp']],
    // Chinese by pinyin (a li, tu, zhang san) and before Latin, as Chinese dictionaries order;
    // numbers by value; Latin case aside
    ['name', ['阿狸.jpg', '图2.png', '图10.png', '张三.png', 'A.webp', 'b.gif']],
    // newest first; a time not known yet counts as the newest; equal times keep the folder's order
    ['added', ['阿狸.jpg', '张三.png', 'b.gif', '图2.png', '图10.png', 'A.webp']],
    // most sent first; equal counts (never sent too) keep the folder's order
    ['sent', ['b.gif', '张三.png', '图2.png', 'A.webp', '图10.png', '阿狸.jpg']],
  ])('%s gives %j', (order, names) => {
    const ordered = orderFiles(files, order, keys)
    expect(ordered.map((file) => file.name)).toEqual(names)
    // the records themselves, in a new array: the listing keeps its own order
    expect(ordered).not.toBe(files)
    expect(ordered.every((file) => files.includes(file))).toBe(true)
    expect(files.map((file) => file.name)).toEqual(folder.map(([name]) => name))
  })

  test.each([
    ['default', true],
    ['sent', true],
    ['Name', false],
    ['', false],
    [null, false],
  ])('%j is an order: %s', (value, is) => {
    expect(isSortOrder(value)).toBe(is)
  })
})

describe('the favourite tag', () => {
  test.each([
    [[], ['收藏']],
    [['开心'], ['开心', '收藏']],
    [['收藏'], []],
    [
      ['开心', '收藏', '猫'],
      ['开心', '猫'],
    ],
    // a name that carries it twice loses both: one toggle, no favourite left
    [['收藏', 'x', '收藏'], ['x']],
  ])('%j becomes %j', (tags, toggled) => {
    expect(favouriteToggled(tags)).toEqual(toggled)
  })
})
