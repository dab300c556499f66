import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, expect, test, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { createMemoryHistory, createRouter, RouterView } from 'vue-router'
import { onSearchShortcut, SEARCH_SHORTCUT_EVENT, useSearchShortcut } from '@/composables/useSearchShortcut'

const selectSearch = vi.fn()

const SearchStub = defineComponent({
  setup() {
    onSearchShortcut(selectSearch)
    return () => h('input')
  },
})
const OtherStub = defineComponent({ render: () => h('p') })

const Root = defineComponent({
  setup() {
    useSearchShortcut()
    return () => h(RouterView)
  },
})

async function mountAt(path: string) {
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [
      { path: '/', name: 'welcome', component: OtherStub },
      { path: '/gallery', name: 'gallery', component: SearchStub },
      { path: '/tags', name: 'tags', component: OtherStub },
    ],
  })
  await router.push(path)
  await router.isReady()
  const wrapper = mount(Root, { global: { plugins: [router] } })
  await flushPromises()
  return { wrapper, router }
}

function pressShortcut() {
  window.dispatchEvent(new CustomEvent(SEARCH_SHORTCUT_EVENT, { detail: null }))
}

afterEach(() => selectSearch.mockReset())

test.each(['/tags', '/', '/gallery'])(
  'from %s the shortcut opens the search view and selects its search',
  async (path) => {
    const { wrapper, router } = await mountAt(path)
    pressShortcut()
    await flushPromises()
    expect(router.currentRoute.value.name).toBe('gallery')
    expect(selectSearch).toHaveBeenCalledTimes(1)
    pressShortcut()
    await flushPromises()
    expect(selectSearch).toHaveBeenCalledTimes(2)
    wrapper.unmount()
  },
)

test('once the page is gone the shortcut does nothing', async () => {
  const { wrapper, router } = await mountAt('/tags')
  wrapper.unmount()
  const push = vi.spyOn(router, 'push')
  pressShortcut()
  await flushPromises()
  expect(push).not.toHaveBeenCalled()
  expect(selectSearch).not.toHaveBeenCalled()
})
