import { mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, expect, test, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { FOLDER_CHANGED_EVENT, useLiveFolder } from '@/composables/useLiveFolder'
import { useMemeStore } from '@/stores/memes'
import type { FolderChange } from '@/domain/records'
import { fakeBackend } from '@/test/commands'

vi.mock('@/bridge/client', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/bridge/client')>()),
  invokeCommand: vi.fn(),
}))

const Root = defineComponent({
  setup() {
    useLiveFolder()
    return () => h('div')
  },
})

beforeEach(() => {
  setActivePinia(createPinia())
})

function send(change: FolderChange) {
  window.dispatchEvent(new CustomEvent(FOLDER_CHANGED_EVENT, { detail: change }))
}

test("the host's events reach the listing while the page is up, and no longer after", async () => {
  fakeBackend({ scan_folder: () => [], save_tags: () => null })
  const store = useMemeStore()
  await store.scanFolder('/memes')
  const picture = (name: string) => ({ name, path: `/memes/${name}`, is_tagged: false, tags: [] })
  const root = mount(Root)
  send({ folder: '/memes', renamed: [], removed: [], added: [picture('a.png')] })
  expect(store.allFiles.map((file) => file.name)).toEqual(['a.png'])
  root.unmount()
  send({ folder: '/memes', renamed: [], removed: [], added: [picture('b.png')] })
  expect(store.allFiles.map((file) => file.name)).toEqual(['a.png'])
})
