import { mount } from '@vue/test-utils'
import { describe, expect, test } from 'vitest'
import { widgetKit } from '@/components/kit'
import { pageList } from '@/domain/pageList'
import PaginationBar from '@/components/PaginationBar.vue'

function mountBar(current: number, total: number) {
  return mount(PaginationBar, { props: { current, total }, global: { plugins: [widgetKit] } })
}

describe('page list', () => {
  test.each([
    [1, 0, ''],
    [1, 1, '1'],
    [4, 7, '1 2 3 4 5 6 7'],
    [1, 8, '1 2 3 4 5 ... 8'],
    [3, 8, '1 2 3 4 5 ... 8'],
    [4, 8, '1 ... 3 4 5 ... 8'],
    [6, 8, '1 ... 4 5 6 7 8'],
    [8, 8, '1 ... 4 5 6 7 8'],
    [10, 20, '1 ... 9 10 11 ... 20'],
    [18, 20, '1 ... 16 17 18 19 20'],
    [17, 20, '1 ... 16 17 18 ... 20'],
  ])('page %i of %i: %s', (current, total, expected) => {
    expect(pageList(current, total).join(' ')).toBe(expected)
  })
})

describe('PaginationBar', () => {
  test('buttons: previous, the list with the current page primary, next', () => {
    const wrapper = mountBar(4, 8)
    const buttons = wrapper.findAll('.ow-btn-wrapper')
    expect(buttons.map((button) => button.text())).toEqual([
      '← 上一页',
      '1',
      '...',
      '3',
      '4',
      '5',
      '...',
      '8',
      '下一页 →',
    ])
    expect(buttons.filter((button) => button.classes('ow-btn-wrapper--primary')).map((b) => b.text())).toEqual(['4'])
    expect(buttons.filter((button) => button.classes('ow-btn-wrapper--disabled')).map((b) => b.text())).toEqual([
      '...',
      '...',
    ])
  })

  test.each([
    [1, 0, true, true],
    [1, 1, true, true],
    [1, 2, true, false],
    [2, 2, false, true],
  ])('page %i of %i: previous disabled %s, next disabled %s', (current, total, previousOff, nextOff) => {
    const buttons = mountBar(current, total).findAll('.ow-btn-wrapper')
    expect(buttons[0]!.classes('ow-btn-wrapper--disabled')).toBe(previousOff)
    expect(buttons.at(-1)!.classes('ow-btn-wrapper--disabled')).toBe(nextOff)
  })

  test('clicks report pages; gaps and disabled ends report nothing', async () => {
    const wrapper = mountBar(4, 8)
    const buttons = () => wrapper.findAll('button')
    await buttons()[0]!.trigger('click') // previous
    await buttons()[2]!.trigger('click') // "..."
    await buttons()[4]!.trigger('click') // the current page itself
    await buttons()[7]!.trigger('click') // 8
    await buttons()[8]!.trigger('click') // next
    expect(wrapper.emitted('page-change')).toEqual([[3], [4], [8], [5]])

    const single = mountBar(1, 1)
    for (const button of single.findAll('button')) await button.trigger('click')
    expect(single.emitted('page-change')).toEqual([[1]])
  })
})
