import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, test, vi } from 'vitest'
import { invokeCommand } from '@/bridge/client'
import { widgetKit } from '@/components/kit'
import FolderImportMenu from '@/components/FolderImportMenu.vue'
import { folderImportMessage } from '@/domain/folderImport'
import type { FolderImportOutcome, MemeFile } from '@/domain/records'
import { IMPORT_FOLDER_PROGRESS_EVENT, useFolderImportStore } from '@/stores/folderImport'
import { useMemeStore } from '@/stores/memes'
import { useNoticeStore } from '@/stores/notice'
import { useSettingsStore } from '@/stores/settings'
import { useUndoStore } from '@/stores/undo'
import { deferred, fakeBackend, namesOf } from '@/test/commands'

vi.mock('@/bridge/client', async (original) => ({
  ...(await original<typeof import('@/bridge/client')>()),
  invokeCommand: vi.fn(),
}))

beforeEach(() => {
  setActivePinia(createPinia())
  vi.mocked(invokeCommand).mockReset()
  vi.spyOn(console, 'error').mockImplementation(() => {})
  useSettingsStore().folderPath = '/memes'
})

function outcome(overrides: Partial<FolderImportOutcome> = {}): FolderImportOutcome {
  return {
    added: [],
    identities: [],
    existing: 0,
    repeated: 0,
    refused: [],
    skipped: 0,
    truncated: false,
    stopped: false,
    ...overrides,
  }
}

const record = (path: string): MemeFile => ({
  name: path.slice(path.lastIndexOf('/') + 1),
  path,
  is_tagged: false,
  tags: [],
})

function progress(phase: string, done: number, total: number) {
  window.dispatchEvent(new CustomEvent(IMPORT_FOLDER_PROGRESS_EVENT, { detail: { phase, done, total } }))
}

describe('the summary', () => {
  test.each([
    [outcome({ added: ['/memes/a.png', '/memes/b.png'], existing: 3 }), '已添加 2 张，3 张已在文件夹中'],
    [outcome({ added: ['/memes/a.png'], repeated: 2 }), '已添加 1 张，0 张已在文件夹中，2 张重复的只添加了一次'],
    [
      outcome({ existing: 1, refused: ['「p.png」 不是图片', '「x」 是指向导入的文件夹之外的链接，没有导入'] }),
      '已添加 0 张，1 张已在文件夹中，2 个没有添加：「p.png」 不是图片',
    ],
    [outcome({ added: ['/memes/a.png'], stopped: true }), '已停止导入：已添加 1 张，0 张已在文件夹中'],
    [
      outcome({ added: ['/memes/a.png'], truncated: true }),
      '已添加 1 张，0 张已在文件夹中（文件夹太大或层次太深，只导入了一部分）',
    ],
    [outcome({ skipped: 4 }), '这个文件夹中没有图片'],
    [outcome({ stopped: true }), '已停止导入，没有添加图片'],
  ])('%#: %s', (told, text) => {
    expect(folderImportMessage(told)).toBe(text)
  })
})

describe('an import', () => {
  test('shows its progress, says what it did and is one step of the journal', async () => {
    const answer = deferred<FolderImportOutcome>()
    const sent = fakeBackend({ import_folder: () => answer.promise })
    const imports = useFolderImportStore()
    const running = imports.importFrom('/home/me/收藏')
    expect(imports.running).toBe(true)
    progress('copy', 32, 100)
    expect(imports.progress).toEqual({ phase: 'copy', done: 32, total: 100 })
    answer.resolve(outcome({ added: ['/memes/a.png', '/memes/b.png'], identities: ['1-a', '1-b'], existing: 5 }))
    await running

    expect(sent).toEqual([{ name: 'import_folder', args: { folderPath: '/memes', sourcePath: '/home/me/收藏' } }])
    expect(useNoticeStore().current?.text).toBe('已添加 2 张，5 张已在文件夹中')
    expect(imports.running).toBe(false)
    expect(imports.progress).toBeNull()
    const step = useUndoStore().steps.at(-1)
    expect(step?.label).toBe('导入「收藏」')
    expect(step?.imported).toEqual([
      { path: '/memes/a.png', identity: '1-a' },
      { path: '/memes/b.png', identity: '1-b' },
    ])
    // events after the end are no longer heard
    progress('copy', 99, 100)
    expect(imports.progress).toBeNull()
  })

  test('a stop asks the backend once, and what was added before it is still one step', async () => {
    const answer = deferred<FolderImportOutcome>()
    const sent = fakeBackend({ import_folder: () => answer.promise, cancel_import_folder: () => null })
    const imports = useFolderImportStore()
    const running = imports.importFrom('/src')
    imports.stop()
    imports.stop()
    expect(imports.stopping).toBe(true)
    answer.resolve(outcome({ added: ['/memes/a.png'], identities: ['1-a'], stopped: true }))
    await running
    expect(namesOf(sent)).toEqual(['import_folder', 'cancel_import_folder'])
    expect(useNoticeStore().current?.text).toBe('已停止导入：已添加 1 张，0 张已在文件夹中')
    expect(useUndoStore().steps.at(-1)?.imported).toEqual([{ path: '/memes/a.png', identity: '1-a' }])
  })

  test('an import that adds nothing leaves the journal as it was; a failure says why', async () => {
    fakeBackend({ import_folder: () => outcome({ existing: 2 }) })
    await useFolderImportStore().importFrom('/src')
    expect(useUndoStore().steps).toEqual([])
    expect(useNoticeStore().current?.text).toBe('已添加 0 张，2 张已在文件夹中')

    fakeBackend({
      import_folder: () => {
        throw '这就是表情包文件夹，请选择另一个文件夹'
      },
    })
    await useFolderImportStore().importFrom('/memes')
    expect(useNoticeStore().current).toMatchObject({ text: '这就是表情包文件夹，请选择另一个文件夹', kind: 'error' })
    expect(useFolderImportStore().running).toBe(false)
  })

  test('a second import while one runs is not sent', async () => {
    const answer = deferred<FolderImportOutcome>()
    const sent = fakeBackend({ import_folder: () => answer.promise })
    const imports = useFolderImportStore()
    const first = imports.importFrom('/a')
    await imports.importFrom('/b')
    answer.resolve(outcome())
    await first
    expect(sent.map((c) => c.args.sourcePath)).toEqual(['/a'])
  })

  test('the chooser: nothing chosen imports nothing', async () => {
    const sent = fakeBackend({ pick_import_folder: () => null })
    await useFolderImportStore().chooseAndImport()
    expect(namesOf(sent)).toEqual(['pick_import_folder'])
  })
})

describe('its undo', () => {
  async function imported(paths: string[]) {
    fakeBackend({ scan_folder: () => [record('/memes/old.png'), ...paths.map(record)], save_tags: () => null })
    await useMemeStore().scanFolder('/memes')
    fakeBackend({ import_folder: () => outcome({ added: paths, identities: paths.map((p) => `id ${p}`) }) })
    await useFolderImportStore().importFrom('/src')
  }

  test('sends the copies to the trash by their identities and the listing lets them go', async () => {
    await imported(['/memes/a.png', '/memes/b.png'])
    const sent = fakeBackend({
      trash_imported: (args) => (args.filePaths as string[]).map((path) => ({ path })),
    })
    const undone = await useMemeStore().undoLast()
    expect(undone).toEqual({ label: '导入「src」', failed: 0 })
    expect(sent).toEqual([
      {
        name: 'trash_imported',
        args: { filePaths: ['/memes/a.png', '/memes/b.png'], identities: ['id /memes/a.png', 'id /memes/b.png'] },
      },
    ])
    expect(useMemeStore().allFiles.map((f) => f.path)).toEqual(['/memes/old.png'])
    expect(useUndoStore().steps).toEqual([])
  })

  test('a copy changed since stays and is counted; a failed request keeps the step', async () => {
    await imported(['/memes/a.png', '/memes/b.png'])
    fakeBackend({
      trash_imported: () => {
        throw 'bridge down'
      },
    })
    await expect(useMemeStore().undoLast()).rejects.toBe('bridge down')
    expect(useUndoStore().steps).toHaveLength(1)

    fakeBackend({
      trash_imported: () => [{ path: '/memes/a.png' }, { error: '图片已被其他程序改动或移走，没有移到回收站' }],
    })
    const undone = await useMemeStore().undoLast()
    expect(undone).toEqual({ label: '导入「src」', failed: 1 })
    expect(useMemeStore().allFiles.map((f) => f.path)).toEqual(['/memes/old.png', '/memes/b.png'])
  })
})

describe('the menu', () => {
  function mountMenu() {
    return mount(FolderImportMenu, { global: { plugins: [widgetKit] }, attachTo: document.body })
  }

  test('offers the saved stickers found first, then the chooser', async () => {
    const sent = fakeBackend({
      find_sticker_folders: () => [{ name: 'QQ', path: '/home/me/.config/QQ/x/Ori' }],
      import_folder: () => outcome({ added: ['/memes/s.png'], identities: ['1'] }),
    })
    const wrapper = mountMenu()
    await wrapper.find('.import-open button').trigger('click')
    await flushPromises()
    const entries = wrapper.findAll('.import-entry')
    expect(entries.map((e) => e.text())).toEqual(['QQ 保存的表情/home/me/.config/QQ/x/Ori', '选择其他文件夹…'])
    await entries[0]?.trigger('click')
    await flushPromises()
    expect(sent.at(-1)).toEqual({
      name: 'import_folder',
      args: { folderPath: '/memes', sourcePath: '/home/me/.config/QQ/x/Ori' },
    })
    expect(wrapper.find('.import-menu').exists()).toBe(false)
    expect(useUndoStore().steps.at(-1)?.label).toBe('导入「QQ 保存的表情」')
    wrapper.unmount()
  })

  test('a press elsewhere closes the menu; a press inside keeps it', async () => {
    fakeBackend({ find_sticker_folders: () => [{ name: 'QQ', path: '/x/Ori' }] })
    const wrapper = mountMenu()
    await wrapper.find('.import-open button').trigger('click')
    await flushPromises()
    wrapper.find('.import-menu').element.dispatchEvent(new Event('pointerdown', { bubbles: true }))
    await flushPromises()
    expect(wrapper.find('.import-menu').exists()).toBe(true)
    document.body.dispatchEvent(new Event('pointerdown', { bubbles: true }))
    await flushPromises()
    expect(wrapper.find('.import-menu').exists()).toBe(false)
    wrapper.unmount()
  })

  test('without saved stickers it opens the chooser at once, and shows the progress with a stop', async () => {
    const answer = deferred<FolderImportOutcome>()
    const sent = fakeBackend({
      find_sticker_folders: () => [],
      pick_import_folder: () => '/src',
      import_folder: () => answer.promise,
      cancel_import_folder: () => null,
    })
    const wrapper = mountMenu()
    await wrapper.find('.import-open button').trigger('click')
    await flushPromises()
    progress('copy', 3, 10)
    await flushPromises()
    expect(wrapper.find('.import-progress-text').text()).toBe('正在导入 3 / 10')
    expect(wrapper.find('.import-open button').attributes('disabled')).toBeDefined()
    await wrapper.find('.import-progress button').trigger('click')
    expect(wrapper.find('.import-progress-text').text()).toBe('正在停止…')
    answer.resolve(outcome({ stopped: true }))
    await flushPromises()
    expect(wrapper.find('.import-progress').exists()).toBe(false)
    expect(namesOf(sent)).toEqual([
      'find_sticker_folders',
      'pick_import_folder',
      'import_folder',
      'cancel_import_folder',
    ])
    wrapper.unmount()
  })
})
