import { mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, expect, test, vi } from 'vitest'
import { nextTick } from 'vue'
import NoticeBar from '@/components/NoticeBar.vue'
import { NOTICE_MS, useNoticeStore } from '@/stores/notice'

beforeEach(() => {
  setActivePinia(createPinia())
  vi.useFakeTimers()
})
afterEach(() => {
  vi.useRealTimers()
})

test('a newer notice replaces the shown one and keeps its own full time', async () => {
  const wrapper = mount(NoticeBar)
  const notice = useNoticeStore()
  notice.show('已添加 1 张图片')
  vi.advanceTimersByTime(NOTICE_MS - 100)
  notice.show('移到回收站失败：没有回收站', 'error')
  await nextTick()
  expect(wrapper.findAll('.notice').map((p) => p.text())).toContain('移到回收站失败：没有回收站')
  expect(wrapper.find('.notice--error').exists()).toBe(true)
  vi.advanceTimersByTime(NOTICE_MS - 100)
  expect(notice.current?.text).toBe('移到回收站失败：没有回收站')
  vi.advanceTimersByTime(100)
  expect(notice.current).toBeNull()
})

test('a click dismisses the notice', async () => {
  const wrapper = mount(NoticeBar)
  const notice = useNoticeStore()
  notice.show('已移到回收站：a.png')
  await nextTick()
  await wrapper.get('.notice').trigger('click')
  expect(notice.current).toBeNull()
})
