import { flushPromises, mount } from '@vue/test-utils'
import { createPinia } from 'pinia'
import { beforeEach, describe, expect, test, vi } from 'vitest'
import { createMemoryHistory } from 'vue-router'
import { widgetKit } from '@/components/kit'
import { createAppRouter } from '@/router'
import { invokeCommand } from '@/stores/client'
import { DEFAULT_TAGS, useMemeStore } from '@/stores/memes'
import { useSettingsStore } from '@/stores/settings'
import { deferred, fakeBackend, namesOf, type CommandHandler } from '@/test/commands'
import App from '@/views/App.vue'

vi.mock('@/stores/client', () => ({ invokeCommand: vi.fn(), localFileUrl: vi.fn() }))

beforeEach(() => {
  vi.mocked(invokeCommand).mockReset()
  vi.spyOn(console, 'error').mockImplementation(() => {})
})

async function mountApp(handlers: Record<string, CommandHandler>) {
  const sent = fakeBackend({ save_tags: () => null, ...handlers })
  const pinia = createPinia()
  const router = createAppRouter(createMemoryHistory())
  await router.push('/')
  await router.isReady()
  const wrapper = mount(App, { global: { plugins: [pinia, router, widgetKit] } })
  return { wrapper, router, sent, pinia }
}

function navButtons(wrapper: ReturnType<typeof mount>) {
  return wrapper.findAll('.sidebar-nav .ow-btn-wrapper')
}

describe('start sequence', () => {
  test('sends the three requests at once and shows the spinner until all have answered', async () => {
    const version = deferred<string>()
    const settings = deferred<string | null>()
    const tags = deferred<string[]>()
    const { wrapper, router, sent } = await mountApp({
      get_app_version: () => version.promise,
      load_settings: () => settings.promise,
      load_tags: () => tags.promise,
    })
    await flushPromises()
    expect(namesOf(sent).sort()).toEqual(['get_app_version', 'load_settings', 'load_tags'])
    expect(wrapper.find('.loading-spinner').exists()).toBe(true)

    version.resolve('0.0.9')
    settings.resolve(null)
    await flushPromises()
    expect(wrapper.find('.loading-spinner').exists()).toBe(true)

    tags.resolve([])
    await flushPromises()
    expect(wrapper.find('.loading-spinner').exists()).toBe(false)
    expect(router.currentRoute.value.name).toBe('welcome')
    expect(wrapper.get('.welcome-title').text()).toBe('表情包管理器')
    expect(wrapper.get('.version-label').text()).toBe('v0.0.9')
    expect(wrapper.find('.sidebar-path').exists()).toBe(false)
    expect(navButtons(wrapper).map((button) => button.classes('ow-btn-wrapper--primary'))).toEqual([false, false, false])
  })

  test('with a saved folder it opens the search view and shows the path', async () => {
    const { wrapper, router } = await mountApp({
      get_app_version: () => '0.0.9',
      load_settings: () => '/home/u/表情包',
      load_tags: () => ['b', 'a'],
      scan_folder: () => [], // the search view scans on entry
    })
    await flushPromises()
    expect(router.currentRoute.value.path).toBe('/gallery')
    expect(wrapper.get('.gallery-title').text()).toBe('搜索')
    expect(wrapper.get('.sidebar-path').text()).toBe('/home/u/表情包')
    expect(navButtons(wrapper).map((button) => button.classes('ow-btn-wrapper--primary'))).toEqual([true, false, false])
  })

  test('failing requests fall back: version 0.0.0, welcome page, default vocabulary', async () => {
    const fail = (text: string): CommandHandler => () => {
      throw text
    }
    const { wrapper, router, pinia } = await mountApp({
      get_app_version: fail('no version'),
      load_settings: fail('Failed to read settings: Permission denied (os error 13)'),
      load_tags: fail('Failed to read tags: Permission denied (os error 13)'),
    })
    await flushPromises()
    expect(wrapper.find('.loading-spinner').exists()).toBe(false)
    expect(wrapper.get('.version-label').text()).toBe('v0.0.0')
    expect(router.currentRoute.value.name).toBe('welcome')
    expect(useMemeStore(pinia).allTags).toEqual([...DEFAULT_TAGS])
  })
})

describe('navigation', () => {
  async function startedApp(handlers: Record<string, CommandHandler> = {}) {
    const app = await mountApp({
      get_app_version: () => '0.0.9',
      load_settings: () => null,
      load_tags: () => ['a'],
      ...handlers,
    })
    await flushPromises()
    return app
  }

  test('sidebar entries lead to their views and the current one is primary', async () => {
    const { wrapper, router, pinia } = await startedApp({ scan_folder: () => [] })
    useSettingsStore(pinia).folderPath = '/memes' // the search view needs a folder
    const expected = [
      ['/gallery', '.gallery-title', '搜索'],
      ['/tagging', '.tagging-title', '打标签'],
      ['/tags', '.tags-title', '标签管理'],
    ] as const
    for (const [index, [path, title, text]] of expected.entries()) {
      await navButtons(wrapper)[index]!.get('button').trigger('click')
      await flushPromises()
      expect(router.currentRoute.value.path).toBe(path)
      expect(wrapper.get(title).text()).toBe(text)
      expect(navButtons(wrapper).map((button) => button.classes('ow-btn-wrapper--primary'))).toEqual(
        expected.map((_, i) => i === index),
      )
    }
    expect(navButtons(wrapper).map((button) => button.text())).toEqual(['🔍 搜索', '🏷️ 打标签', '📚 标签管理'])
  })

  test.each([
    ['a chosen folder opens the tagging view', '/chosen', '/tagging'],
    ['a cancelled picker stays on the welcome page', null, '/'],
  ])('%s', async (_, chosen, path) => {
    const { wrapper, router, sent } = await startedApp({
      select_folder: () => chosen,
      save_settings: () => null,
    })
    await wrapper.get('.welcome-view button').trigger('click')
    await flushPromises()
    expect(router.currentRoute.value.path).toBe(path)
    expect(namesOf(sent)).toContain('select_folder')
  })

  test('更换文件夹 saves the new folder and shows it, the view stays', async () => {
    const { wrapper, router, pinia } = await startedApp({
      select_folder: () => '/new/folder',
      save_settings: () => null,
    })
    const change = wrapper.get('.sidebar-footer button')
    expect(change.text()).toBe('更换文件夹')
    await change.trigger('click')
    await flushPromises()
    expect(useSettingsStore(pinia).folderPath).toBe('/new/folder')
    expect(wrapper.get('.sidebar-path').text()).toBe('/new/folder')
    expect(router.currentRoute.value.path).toBe('/')
  })
})
