import { mount } from '@vue/test-utils'
import { expect, test } from 'vitest'
import OwLoading from '@/components/OwLoading.vue'

test.each([
  [false, 3, 'Loading...'],
  [true, 0, ''],
])('compact %s: %i rings and the caption %j', (compact, rings, caption) => {
  const wrapper = mount(OwLoading, { props: { compact }, attrs: { class: 'loading-spinner' } })
  expect(wrapper.classes()).toContain('loading-spinner')
  expect(wrapper.findAll('.ow-loading-ring')).toHaveLength(rings)
  expect(wrapper.text()).toBe(caption)
  expect(wrapper.classes('ow-loading-compact')).toBe(compact)
})
