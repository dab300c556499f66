import { mount } from '@vue/test-utils'
import { describe, expect, test } from 'vitest'
import OwButton from '@/components/OwButton.vue'

describe('OwButton', () => {
  test('without type and size it is a default, medium button', () => {
    const wrapper = mount(OwButton, { slots: { default: '确定' } })
    expect(wrapper.classes()).toEqual(['ow-btn-wrapper', 'ow-btn-wrapper--default', 'ow-btn-wrapper--medium'])
    expect(wrapper.get('button').classes()).toEqual(['ow-btn', 'ow-btn--default', 'ow-btn--medium'])
    expect(wrapper.get('button').text()).toBe('确定')
  })

  test.each([
    ['primary', 'small'],
    ['default', 'large'],
  ] as const)('type %s and size %s show in both class lists', (type, size) => {
    const wrapper = mount(OwButton, { props: { type, size } })
    expect(wrapper.classes()).toContain(`ow-btn-wrapper--${type}`)
    expect(wrapper.classes()).toContain(`ow-btn-wrapper--${size}`)
    expect(wrapper.get('button').classes()).toEqual(['ow-btn', `ow-btn--${type}`, `ow-btn--${size}`])
  })

  test('an enabled button raises click once per click', async () => {
    const wrapper = mount(OwButton)
    await wrapper.get('button').trigger('click')
    expect(wrapper.emitted('click')).toEqual([[]])
  })

  test('a disabled button raises no click and carries the disabled classes', async () => {
    const wrapper = mount(OwButton, { props: { disabled: true, type: 'primary' } })
    const button = wrapper.get('button')
    button.element.dispatchEvent(new MouseEvent('click', { bubbles: true }))
    await button.trigger('click')
    expect(wrapper.emitted('click')).toBeUndefined()
    expect(wrapper.classes()).toContain('ow-btn-wrapper--disabled')
    expect(button.classes()).toContain('ow-btn--disabled')
    expect(button.attributes('disabled')).toBeDefined()
  })

  test('width applies to the whole button', () => {
    const wrapper = mount(OwButton, { props: { width: '100%' } })
    expect(wrapper.attributes('style')).toContain('width: 100%')
  })
})
