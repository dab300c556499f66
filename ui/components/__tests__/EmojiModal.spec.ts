import { mount } from '@vue/test-utils'
import { afterEach, expect, test, vi } from 'vitest'
import EmojiModal from '@/components/EmojiModal.vue'

vi.mock('@/bridge/client', () => ({ localFileUrl: (path: string) => `asset://localhost/${encodeURIComponent(path)}` }))

afterEach(() => {
  document.body.innerHTML = ''
})

test('a picture that fails to load shows the failure text until another picture comes', async () => {
  const wrapper = mount(EmojiModal, {
    props: { src: '/m/a.png', name: 'a.png', tags: [], show: true },
    attachTo: document.body,
  })
  const body = () => document.body.querySelector('.modal-picture')!
  body().querySelector('img')!.dispatchEvent(new Event('error'))
  await wrapper.vm.$nextTick()
  expect(body().textContent).toBe('无法预览此文件')
  await wrapper.setProps({ src: '/m/b.png', name: 'b.png' })
  expect(body().querySelector('img')!.getAttribute('src')).toBe('asset://localhost/%2Fm%2Fb.png')
  expect(document.body.querySelector('.modal-tags')).toBeNull()
  wrapper.unmount()
})

test('the backdrop and the close button close it; the panel does not', async () => {
  const wrapper = mount(EmojiModal, {
    props: { src: '/m/a.png', name: 'a.png', tags: ['开心'], show: true },
    attachTo: document.body,
  })
  ;(document.body.querySelector('.modal-panel') as HTMLElement).click()
  ;(document.body.querySelector('.modal-title') as HTMLElement).click()
  expect(wrapper.emitted('close')).toBeUndefined()
  ;(document.body.querySelector('.modal-backdrop') as HTMLElement).click()
  ;(document.body.querySelector('.modal-close') as HTMLElement).click()
  expect(wrapper.emitted('close')).toHaveLength(2)
  expect(document.body.querySelector('.modal-tag')!.textContent).toBe('开心')
  wrapper.unmount()
})
