import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import EmojiGrid from '@/components/EmojiGrid.vue'
import EmojiModal from '@/components/EmojiModal.vue'
import { widgetKit } from '@/components/kit'
import { invokeCommand } from '@/bridge/client'
import type { MemeFile } from '@/domain/records'
import { deferred, fakeBackend } from '@/test/commands'

vi.mock('@/bridge/client', () => ({
  invokeCommand: vi.fn(),
  localFileUrl: (path: string) => `asset://localhost/${encodeURIComponent(path)}`,
  gridPictureUrl: (path: string) => `asset://localhost/${encodeURIComponent(path)}?thumb`,
}))

function memes(count: number): MemeFile[] {
  return Array.from({ length: count }, (_, i) => ({
    name: `m${i}.png`,
    path: `/memes/m${i}.png`,
    is_tagged: false,
    tags: [],
  }))
}

const mounted: ReturnType<typeof mount>[] = []

function mountGrid(files: MemeFile[], selectedIndex = 0) {
  const wrapper = mount(EmojiGrid, {
    props: { files, selectedIndex },
    attachTo: document.body,
    global: { plugins: [widgetKit] },
  })
  mounted.push(wrapper)
  return wrapper
}

function press(key: string, init: KeyboardEventInit = {}) {
  const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init })
  window.dispatchEvent(event)
  return event
}

beforeEach(() => {
  setActivePinia(createPinia())
  vi.mocked(invokeCommand).mockReset()
  vi.spyOn(console, 'error').mockImplementation(() => {})
})

afterEach(() => {
  while (mounted.length) mounted.pop()!.unmount()
  vi.useRealTimers()
  document.body.innerHTML = ''
})

describe('keyboard map', () => {
  test.each([
    // cells, selected, key, modifiers, chosen
    [10, 5, 'ArrowDown', {}, 9],
    [10, 5, 'ArrowUp', {}, 0],
    [20, 5, 'ArrowDown', {}, 13],
    [20, 13, 'ArrowUp', {}, 5],
    [20, 15, 'ArrowDown', {}, 19],
    [10, 0, 'ArrowLeft', {}, 0],
    [10, 9, 'ArrowRight', {}, 9],
    [10, 4, 'ArrowRight', {}, 5],
    [10, 4, 'Tab', {}, 5],
    [10, 9, 'Tab', {}, 9],
    [10, 4, 'Tab', { shiftKey: true }, 3],
    [10, 4, 'Tab', { ctrlKey: true }, 5],
    [10, 0, 'Tab', { shiftKey: true }, 0],
    // Shift+Tab from a real X keyboard (ISO_Left_Tab), as WebKitGTK hands it to the page
    [10, 4, 'Unidentified', { code: 'Tab', shiftKey: true }, 3],
    [10, 4, 'Unidentified', { code: 'Tab' }, 5],
  ])('%i cells, at %i, %s %j selects %i', (count, selected, key, modifiers, chosen) => {
    const wrapper = mountGrid(memes(count), selected)
    const event = press(key, modifiers)
    expect(wrapper.emitted('select')).toEqual([[chosen]])
    expect(event.defaultPrevented).toBe(true)
  })

  test('other keys pass through; an empty page does nothing', () => {
    const wrapper = mountGrid(memes(4), 1)
    for (const [key, init] of [
      ['a', {}],
      ['C', { ctrlKey: true }],
      ['c', {}],
      ['Escape', {}],
    ] as const) {
      expect(press(key, init).defaultPrevented).toBe(false)
    }
    expect(wrapper.emitted('select')).toBeUndefined()
    mounted.pop()!.unmount()

    const empty = mountGrid([])
    for (const key of ['ArrowDown', 'Enter', 'Tab']) expect(press(key).defaultPrevented).toBe(false)
    press('c', { ctrlKey: true })
    expect(empty.emitted('select')).toBeUndefined()
    expect(invokeCommand).not.toHaveBeenCalled()
    expect(empty.text()).toContain('没有找到表情包')
  })

  test('the listener goes with the grid', () => {
    const wrapper = mountGrid(memes(3))
    wrapper.unmount()
    mounted.length = 0
    expect(press('ArrowRight').defaultPrevented).toBe(false)
  })
})

describe('mouse', () => {
  test('click selects; right-click selects the next cell, the last stays', async () => {
    const wrapper = mountGrid(memes(3))
    const cells = wrapper.findAll('.emoji-cell')
    await cells[1]!.trigger('click')
    await cells[0]!.trigger('contextmenu')
    await cells[2]!.trigger('contextmenu')
    expect(wrapper.emitted('select')).toEqual([[1], [1], [2]])
  })

  test('double-click and Enter open the preview; it follows the selection', async () => {
    const files = memes(10)
    files[3]!.tags = ['开心', '可爱']
    const wrapper = mountGrid(files, 0)
    expect(wrapper.findComponent(EmojiModal).exists()).toBe(false)
    await wrapper.findAll('.emoji-cell')[3]!.trigger('dblclick')
    const modal = wrapper.findComponent(EmojiModal)
    expect(modal.props()).toMatchObject({ name: 'm3.png', src: '/memes/m3.png', tags: ['开心', '可爱'], show: true })
    await wrapper.setProps({ selectedIndex: 9 })
    press('Enter')
    await flushPromises()
    expect(wrapper.findComponent(EmojiModal).props('name')).toBe('m9.png')
    modal.vm.$emit('close')
    await flushPromises()
    expect(wrapper.findComponent(EmojiModal).props()).toMatchObject({ show: false, name: 'm9.png' })
  })
})

describe('cells', () => {
  test('captions, GIF badges in any case, lazy pictures by grid picture URL', () => {
    const files: MemeFile[] = [
      { name: 'a.GIF', path: '/m/a.GIF', is_tagged: true, tags: ['开心', 'funny'] },
      { name: 'b.png', path: '/m/b.png', is_tagged: false, tags: [] },
    ]
    const cells = mountGrid(files, 1).findAll('.emoji-cell')
    expect(cells[0]!.find('.emoji-caption').text()).toBe('开心, funny')
    expect(cells[0]!.find('.emoji-badge').text()).toBe('GIF')
    expect(cells[1]!.find('.emoji-caption').exists()).toBe(false)
    expect(cells[1]!.find('.emoji-badge').exists()).toBe(false)
    expect(cells[1]!.classes()).toContain('emoji-cell--selected')
    const img = cells[1]!.get('img')
    expect(img.attributes()).toMatchObject({
      src: 'asset://localhost/%2Fm%2Fb.png?thumb',
      alt: 'b.png',
      loading: 'lazy',
    })
  })
})

describe('copy message', () => {
  const message = () => document.body.querySelector('.copy-modal')?.textContent?.trim() ?? null

  test('copying, copied, then gone after 1.5 s', async () => {
    vi.useFakeTimers()
    const answer = deferred<null>()
    const sent = fakeBackend({ copy_image_file: () => answer.promise })
    mountGrid(memes(2), 1)
    press('c', { ctrlKey: true })
    await flushPromises()
    expect(sent).toEqual([{ name: 'copy_image_file', args: { filePath: '/memes/m1.png' } }])
    expect(message()).toBe('复制中...')
    answer.resolve(null)
    await flushPromises()
    expect(message()).toBe('复制成功')
    vi.advanceTimersByTime(1499)
    await flushPromises()
    expect(message()).toBe('复制成功')
    vi.advanceTimersByTime(1)
    await flushPromises()
    expect(document.body.querySelector('.copy-overlay')).toBeNull()
  })

  test('a second copy keeps its message past the first copy’s timer', async () => {
    vi.useFakeTimers()
    fakeBackend({ copy_image_file: () => null })
    mountGrid(memes(2))
    press('c', { ctrlKey: true })
    await flushPromises()
    vi.advanceTimersByTime(1000)
    press('c', { ctrlKey: true })
    await flushPromises()
    vi.advanceTimersByTime(1000) // the first copy's 1.5 s have passed
    await flushPromises()
    expect(message()).toBe('复制成功')
    vi.advanceTimersByTime(500)
    await flushPromises()
    expect(document.body.querySelector('.copy-overlay')).toBeNull()
  })

  test.each([
    // copy answer, commands sent
    ['copied', ['copy_image_file', 'minimize_window']],
    ['failed', ['copy_image_file']],
  ])('Ctrl+Enter copies as Ctrl+C does, then minimises only when %s is copied', async (outcome, names) => {
    const sent = fakeBackend({
      copy_image_file: () => {
        if (outcome === 'failed') throw 'File does not exist'
        return null
      },
      minimize_window: () => null,
    })
    const wrapper = mountGrid(memes(3), 2)
    const event = press('Enter', { ctrlKey: true })
    await flushPromises()
    expect(event.defaultPrevented).toBe(true)
    expect(sent.map((c) => c.name)).toEqual(names)
    expect(sent[0]!.args).toEqual({ filePath: '/memes/m2.png' })
    expect(wrapper.findComponent(EmojiModal).exists()).toBe(false) // no preview
  })

  test('a failed copy is logged and shows nothing', async () => {
    fakeBackend({
      copy_image_file: () => {
        throw 'File does not exist'
      },
    })
    const wrapper = mountGrid(memes(2), 1)
    press('c', { ctrlKey: true })
    await flushPromises()
    expect(document.body.querySelector('.copy-overlay')).toBeNull()
    expect(console.error).toHaveBeenCalledWith('Failed to copy image:', 'File does not exist')
    expect(wrapper.emitted('select')).toBeUndefined()
  })
})

describe('Delete moves the selected picture to the trash', () => {
  async function gridOfStore(count: number, trash: (args: Record<string, unknown>) => unknown) {
    const { useMemeStore } = await import('@/stores/memes')
    const files = memes(count)
    const sent = fakeBackend({
      scan_folder: () => files,
      save_tags: () => null,
      load_tags: () => [],
      trash_picture: trash,
    })
    const store = useMemeStore()
    await store.scanFolder('/memes')
    return { store, sent }
  }

  test('the listing loses it and the notice says where it went; a held key sends one at a time', async () => {
    const { store, sent } = await gridOfStore(3, () => null)
    const { useNoticeStore } = await import('@/stores/notice')
    mountGrid(store.paginatedFiles, 1)
    expect(press('Delete').defaultPrevented).toBe(true)
    press('Delete') // repeated while the first is under way
    await flushPromises()
    expect(sent.filter((c) => c.name === 'trash_picture').map((c) => c.args)).toEqual([{ filePath: '/memes/m1.png' }])
    expect(store.allFiles.map((f) => f.name)).toEqual(['m0.png', 'm2.png'])
    expect(useNoticeStore().current?.text).toBe('已移到回收站：m1.png')
  })

  test('a refusal keeps the picture and shows the reason; Delete in a search box with text edits the text', async () => {
    const { store, sent } = await gridOfStore(2, () => {
      throw '无法移到回收站，图片仍在原处：no trash'
    })
    const { useNoticeStore } = await import('@/stores/notice')
    mountGrid(store.paginatedFiles, 0)
    const box = document.createElement('input')
    box.value = 'abc'
    document.body.appendChild(box)
    const inBox = new KeyboardEvent('keydown', { key: 'Delete', bubbles: true, cancelable: true })
    box.dispatchEvent(inBox)
    expect(inBox.defaultPrevented).toBe(false)
    expect(sent.some((c) => c.name === 'trash_picture')).toBe(false)

    box.value = ''
    box.dispatchEvent(new KeyboardEvent('keydown', { key: 'Delete', bubbles: true, cancelable: true }))
    await flushPromises()
    expect(store.allFiles).toHaveLength(2)
    expect(useNoticeStore().current).toEqual(
      expect.objectContaining({ kind: 'error', text: '无法移到回收站，图片仍在原处：no trash' }),
    )
  })

  test('the preview has a button that trashes the shown picture and closes', async () => {
    const { store, sent } = await gridOfStore(2, () => null)
    const wrapper = mountGrid(store.paginatedFiles, 0)
    await wrapper.findAll('.emoji-cell')[1]!.trigger('dblclick')
    ;(document.querySelector('.modal-trash') as HTMLElement).click()
    await flushPromises()
    expect(sent.filter((c) => c.name === 'trash_picture').map((c) => c.args)).toEqual([{ filePath: '/memes/m1.png' }])
    expect(wrapper.findComponent(EmojiModal).props('show')).toBe(false)
  })
})

describe('animated pictures and their folder', () => {
  const picture = (name: string): MemeFile => ({ name, path: `/memes/${name}`, is_tagged: false, tags: [] })
  const badged = (wrapper: ReturnType<typeof mountGrid>) =>
    wrapper
      .findAll('.emoji-cell')
      .filter((cell) => cell.find('.emoji-badge').exists())
      .map((cell) => cell.attributes('title'))

  test('a GIF by its name and an animated WebP by the backend’s answer carry the badge', async () => {
    const sent = fakeBackend({ animated_pictures: () => ['/memes/dance.webp'] })
    const files = ['a.png', 'b.GIF', 'dance.webp', 'still.WEBP'].map(picture)
    const wrapper = mountGrid(files)
    await flushPromises()
    expect(badged(wrapper)).toEqual(['b.GIF', 'dance.webp'])
    // only the WebP pictures are asked about, and only once
    await wrapper.setProps({ files: [...files].reverse() })
    await flushPromises()
    expect(sent).toEqual([
      { name: 'animated_pictures', args: { filePaths: ['/memes/dance.webp', '/memes/still.WEBP'] } },
    ])
  })

  test('a failed question leaves the WebP pictures without the badge', async () => {
    fakeBackend({
      animated_pictures: () => {
        throw 'no such command'
      },
    })
    const wrapper = mountGrid(['a.gif', 'dance.webp'].map(picture))
    await flushPromises()
    expect(badged(wrapper)).toEqual(['a.gif'])
  })

  test('the preview shows the picture in its folder, and says so when the file manager fails', async () => {
    const { useNoticeStore } = await import('@/stores/notice')
    let fails = false
    const sent = fakeBackend({
      show_in_folder: () => {
        if (fails) throw 'Failed to open the file manager: no file manager'
        return null
      },
    })
    const wrapper = mountGrid(memes(2))
    await wrapper.findAll('.emoji-cell')[1]!.trigger('dblclick')
    const reveal = document.querySelector('.modal-reveal') as HTMLElement
    expect(reveal.textContent).toBe('在文件夹中显示')
    reveal.click()
    await flushPromises()
    expect(sent).toEqual([{ name: 'show_in_folder', args: { filePath: '/memes/m1.png' } }])
    expect(useNoticeStore().current).toBeNull()
    fails = true
    reveal.click()
    await flushPromises()
    expect(useNoticeStore().current).toEqual(
      expect.objectContaining({
        kind: 'error',
        text: '无法打开文件管理器：Failed to open the file manager: no file manager',
      }),
    )
  })
})
