import { mount } from '@vue/test-utils'
import { describe, expect, test } from 'vitest'
import OwInput from '@/components/OwInput.vue'

describe('OwInput', () => {
  test('shows value and replaces its text whenever value changes', async () => {
    const wrapper = mount(OwInput, { props: { value: 'cat', placeholder: '搜索' } })
    const field = wrapper.get('input')
    expect(field.element.value).toBe('cat')
    expect(field.attributes('placeholder')).toBe('搜索')
    await field.setValue('typed')
    await wrapper.setProps({ value: '' })
    expect(field.element.value).toBe('')
    await wrapper.setProps({ value: '狗' })
    expect(field.element.value).toBe('狗')
  })

  test('raises input with the new text on every input event', async () => {
    const wrapper = mount(OwInput)
    const field = wrapper.get('input')
    for (const text of ['开', '开心', '开心 ']) await field.setValue(text)
    expect(wrapper.emitted('input')).toEqual([['开'], ['开心'], ['开心 ']])
  })

  test('raises keyupEnter once, on release, after the input events', async () => {
    const wrapper = mount(OwInput)
    const field = wrapper.get('input')
    await field.setValue('a')
    for (let i = 0; i < 3; i++) await field.trigger('keydown', { key: 'Enter', repeat: i > 0 })
    expect(wrapper.emitted('keyupEnter')).toBeUndefined()
    await field.trigger('keyup', { key: 'a' })
    await field.trigger('keyup', { key: 'Enter' })
    expect(wrapper.emitted('keyupEnter')).toEqual([[]])
    const order = Object.keys(wrapper.emitted()).filter((name) => name === 'input' || name === 'keyupEnter')
    expect(order).toEqual(['input', 'keyupEnter'])
  })

  test('selectAll() focuses the field with its whole text selected', () => {
    const wrapper = mount(OwInput, { props: { value: '开心 cat' }, attachTo: document.body })
    wrapper.vm.selectAll()
    const field = wrapper.get('input').element
    expect(document.activeElement).toBe(field)
    expect([field.selectionStart, field.selectionEnd]).toEqual([0, '开心 cat'.length])
    wrapper.unmount()
  })

  test('focus() puts the keyboard focus into the field', () => {
    const wrapper = mount(OwInput, { attachTo: document.body })
    wrapper.vm.focus()
    expect(document.activeElement).toBe(wrapper.get('input').element)
    wrapper.unmount()
  })

  test('the prefix slot sits inside the box before the field; disabled takes no input', () => {
    const wrapper = mount(OwInput, {
      props: { disabled: true, width: '100%' },
      slots: { prefix: '<i class="icon">🔍</i>' },
    })
    const row = wrapper.get('.ow-input-wrapper')
    expect(row.element.firstElementChild?.className).toBe('ow-input-prefix')
    expect(row.get('.ow-input-prefix .icon').text()).toBe('🔍')
    expect(wrapper.get('input').attributes('disabled')).toBeDefined()
    expect(wrapper.attributes('style')).toContain('width: 100%')
  })

  test('no prefix box without the slot', () => {
    expect(mount(OwInput).find('.ow-input-prefix').exists()).toBe(false)
  })
})

describe('OwInput plain', () => {
  test("is the bare field: one input carrying the caller's class, no box and no prefix", () => {
    const wrapper = mount(OwInput, {
      props: { plain: true, placeholder: '标签' },
      attrs: { class: 'tag-input' },
      slots: { prefix: '<i>🔍</i>' },
    })
    expect(wrapper.element.tagName).toBe('INPUT')
    expect(wrapper.classes()).toEqual(['ow-text-field', 'tag-input'])
    expect(wrapper.attributes('placeholder')).toBe('标签')
    expect(wrapper.find('i').exists()).toBe(false)
  })

  test.each([false, true])('plain %s passes keydown and blur on, and focus() reaches the field', async (plain) => {
    const wrapper = mount(OwInput, { props: { plain }, attachTo: document.body })
    const field = wrapper.get('input')
    await field.trigger('keydown', { key: 'Escape' })
    await field.trigger('blur')
    expect((wrapper.emitted('keydown')?.[0]?.[0] as KeyboardEvent).key).toBe('Escape')
    expect(wrapper.emitted('blur')).toEqual([[]])
    wrapper.vm.focus()
    expect(document.activeElement).toBe(field.element)
    wrapper.unmount()
  })
})

test.each([false, true])(
  'plain %s: a composition that ends with no input event after it still raises input',
  async (plain) => {
    const wrapper = mount(OwInput, { props: { plain } })
    const field = wrapper.get('input')
    const input = field.element as HTMLInputElement
    await field.trigger('compositionstart')
    input.value = 'kai xin'
    await field.trigger('input', { isComposing: true })
    input.value = '开心'
    await field.trigger('compositionend', { data: '开心' })
    await field.trigger('compositionend', { data: '开心' }) // nothing new: no second input
    expect(wrapper.emitted('input')).toEqual([['kai xin'], ['开心']])
  },
)
