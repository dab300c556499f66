import { flushPromises, mount } from '@vue/test-utils'
import { createPinia } from 'pinia'
import { beforeEach, describe, expect, test, vi } from 'vitest'
import { createMemoryHistory } from 'vue-router'
import { widgetKit } from '@/components/kit'
import { createAppRouter } from '@/router'
import { invokeCommand } from '@/bridge/client'
import { DEFAULT_TAGS, useMemeStore } from '@/stores/memes'
import { useSettingsStore } from '@/stores/settings'
import { deferred, fakeBackend, namesOf, type CommandHandler } from '@/test/commands'
import { DOWNLOAD_PROGRESS_EVENT } from '@/stores/update'
import App from '@/App.vue'

vi.mock('@/bridge/client', async (original) => ({
  ...(await original<typeof import('@/bridge/client')>()),
  invokeCommand: vi.fn(),
  localFileUrl: vi.fn(),
}))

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
    expect(navButtons(wrapper).map((button) => button.classes('ow-btn-wrapper--primary'))).toEqual([
      false,
      false,
      false,
      false,
    ])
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
    expect(navButtons(wrapper).map((button) => button.classes('ow-btn-wrapper--primary'))).toEqual([
      true,
      false,
      false,
      false,
    ])
  })

  test('failing requests fall back: version 0.0.0, welcome page, default vocabulary', async () => {
    const fail =
      (text: string): CommandHandler =>
      () => {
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
    const { wrapper, router, pinia } = await startedApp({
      scan_folder: () => [],
      find_duplicates: () => ({ groups: [], pictures: 0, skipped: 0 }),
    })
    useSettingsStore(pinia).folderPath = '/memes' // the search view needs a folder
    const expected = [
      ['/gallery', '.gallery-title', '搜索'],
      ['/tagging', '.tagging-empty-title', '没有表情包'], // no folder chosen yet
      ['/tags', '.tags-title', '标签管理'],
      ['/duplicates', '.duplicates-title', '重复'],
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
    expect(navButtons(wrapper).map((button) => button.text())).toEqual([
      '🔍 搜索',
      '🏷️ 打标签',
      '📚 标签管理',
      '📑 重复',
    ])
  })

  test.each([
    ['a chosen folder opens the tagging view', '/chosen', '/tagging'],
    ['a cancelled picker stays on the welcome page', null, '/'],
  ])('%s', async (_, chosen, path) => {
    const { wrapper, router, sent } = await startedApp({
      select_folder: () => chosen,
      save_settings: () => null,
      scan_folder: () => [], // the tagging view scans on entry
    })
    await wrapper.get('.welcome-view button').trigger('click')
    await flushPromises()
    expect(router.currentRoute.value.path).toBe(path)
    expect(namesOf(sent)).toContain('select_folder')
  })

  test.each([
    ['选择表情包文件夹', '.welcome-view button'],
    ['更换文件夹', '.sidebar-footer button'],
  ])('a second click on %s while the chooser is open opens no second one', async (_, selector) => {
    const picker = deferred<string | null>()
    const { wrapper, sent } = await startedApp({ select_folder: () => picker.promise })
    await wrapper.get(selector).trigger('click')
    await wrapper.get(selector).trigger('click')
    await flushPromises()
    expect(namesOf(sent).filter((name) => name === 'select_folder')).toHaveLength(1)
    picker.resolve(null)
    await flushPromises()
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

describe('update flow', () => {
  const release = { version: '0.0.10', download_url: 'https://u.example/software/nuonuo/s.exe', changelog: '', size: 0 }

  async function startedApp(handlers: Record<string, CommandHandler>) {
    const app = await mountApp({
      get_app_version: () => '0.0.9',
      load_settings: () => null,
      load_tags: () => [],
      ...handlers,
    })
    await flushPromises()
    return app
  }

  const footer = (wrapper: ReturnType<typeof mount>) => ({
    indicator: wrapper.find('.update-indicator'),
    percentage: wrapper.find('.download-progress'),
  })

  test.each([
    [
      'the check fails',
      () => {
        throw 'Failed to fetch update info: x'
      },
    ],
    ['there is no update information', () => null],
    ['the published version is the running one', () => ({ ...release, version: '0.0.9' })],
  ])('when %s the footer keeps only the version', async (_, check) => {
    const { wrapper, sent } = await startedApp({ check_for_updates: check })
    expect(namesOf(sent)).toContain('check_for_updates')
    expect(namesOf(sent)).not.toContain('download_update')
    expect(footer(wrapper).indicator.exists()).toBe(false)
    expect(footer(wrapper).percentage.exists()).toBe(false)
  })

  test('a newer version shows " * ", downloads at once and shows the percentage of the events', async () => {
    const download = deferred<null>()
    const { wrapper, sent } = await startedApp({
      check_for_updates: () => release,
      download_update: () => download.promise,
    })
    expect(sent.find((c) => c.name === 'download_update')?.args).toEqual({ downloadUrl: release.download_url })
    expect(footer(wrapper).indicator.text()).toBe('*')
    expect(footer(wrapper).indicator.element.textContent).toBe(' * ')
    expect(footer(wrapper).percentage.text()).toBe('(0%)')

    for (const [received, shown] of [
      [1, '(0%)'],
      [333, '(33%)'],
      [1000, '(100%)'],
    ] as const) {
      window.dispatchEvent(new CustomEvent(DOWNLOAD_PROGRESS_EVENT, { detail: { received, total: 1000 } }))
      await flushPromises()
      expect(wrapper.get('.download-progress').element.textContent).toBe(` ${shown} `)
    }

    download.resolve(null)
    await flushPromises()
    expect(footer(wrapper).percentage.exists()).toBe(false)
    expect(footer(wrapper).indicator.exists()).toBe(true)
  })

  test('after a failed download " * " stays, and a click that fails is only logged', async () => {
    const { wrapper, sent } = await startedApp({
      check_for_updates: () => release,
      download_update: () => {
        throw 'Failed to start download: x'
      },
      apply_update: () => {
        throw 'Update file not found'
      },
    })
    expect(footer(wrapper).percentage.exists()).toBe(false)
    expect(console.error).toHaveBeenCalledWith('Update download failed:', 'Failed to start download: x')

    await wrapper.get('.update-indicator').trigger('click')
    await flushPromises()
    expect(namesOf(sent)).toContain('apply_update')
    expect(console.error).toHaveBeenCalledWith('Failed to apply update:', 'Update file not found')
    expect(console.error).toHaveBeenCalledWith('Update apply failed:', 'Update file not found')
    expect(footer(wrapper).indicator.exists()).toBe(true)
  })

  test('" * " can be clicked while the download runs', async () => {
    const { wrapper, sent } = await startedApp({
      check_for_updates: () => release,
      download_update: () => new Promise(() => {}),
      apply_update: () => new Promise(() => {}), // the application ends instead of answering
    })
    await wrapper.get('.update-indicator').trigger('click')
    await flushPromises()
    expect(namesOf(sent)).toContain('apply_update')
    expect(footer(wrapper).percentage.exists()).toBe(true)
  })
})
