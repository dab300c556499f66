import { flushPromises, mount } from '@vue/test-utils'
import { expect, test, vi } from 'vitest'
import RecentlySentRow from '@/components/RecentlySentRow.vue'
import type { MemeFile } from '@/domain/records'

vi.mock('@/bridge/client', () => ({
  invokeCommand: vi.fn(),
  localFileUrl: (path: string) => `asset://localhost/${encodeURIComponent(path)}`,
  gridPictureUrl: (path: string) => `asset://localhost/${encodeURIComponent(path)}?thumb`,
}))

const file = (name: string): MemeFile => ({ name, path: `/memes/${name}`, is_tagged: false, tags: [] })
const files = [file('猫.png'), file('跳舞.GIF'), file('狗.webp')]

test('shows the pictures in order, the selected one marked, GIFs badged, none draggable by the page', () => {
  const wrapper = mount(RecentlySentRow, { props: { files, selected: files[1]! } })
  const items = wrapper.findAll('.recent-item')
  expect(items.map((item) => item.attributes('title'))).toEqual(['猫.png', '跳舞.GIF', '狗.webp'])
  expect(items.map((item) => item.classes().includes('recent-item--selected'))).toEqual([false, true, false])
  expect(items.map((item) => item.find('.recent-badge').exists())).toEqual([false, true, false])
  const pictures = wrapper.findAll('img')
  expect(pictures.map((img) => img.attributes('src'))).toEqual(
    files.map((f) => `asset://localhost/${encodeURIComponent(f.path)}?thumb`),
  )
  expect(pictures.every((img) => img.attributes('draggable') === 'false')).toBe(true)
  expect(wrapper.text()).toContain('最近发送')
})

test("a click selects, a double-click copies, the page's own drag is refused", async () => {
  const wrapper = mount(RecentlySentRow, { props: { files, selected: null } })
  const third = wrapper.findAll('.recent-item')[2]!
  await third.trigger('click')
  await third.trigger('dblclick')
  expect(wrapper.emitted('select')).toEqual([[files[2]]])
  expect(wrapper.emitted('copy')).toEqual([[files[2]]])
  const drag = new Event('dragstart', { bubbles: true, cancelable: true })
  third.element.dispatchEvent(drag)
  expect(drag.defaultPrevented).toBe(true)
})

test('an animated WebP is badged as the backend answers', async () => {
  const { invokeCommand } = await import('@/bridge/client')
  vi.mocked(invokeCommand).mockResolvedValue(['/memes/狗.webp'] as never)
  const wrapper = mount(RecentlySentRow, { props: { files, selected: null } })
  await flushPromises()
  expect(wrapper.findAll('.recent-item').map((item) => item.find('.recent-badge').exists())).toEqual([
    false,
    true,
    true,
  ])
  expect(invokeCommand).toHaveBeenCalledWith('animated_pictures', { filePaths: ['/memes/狗.webp'] })
})
