import { flushPromises, mount, type DOMWrapper, type VueWrapper } from '@vue/test-utils'
import { createPinia, setActivePinia, type Pinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { widgetKit } from '@/components/kit'
import TagInput from '@/components/TagInput.vue'
import { invokeCommand } from '@/bridge/client'
import { useMemeStore } from '@/stores/memes'
import { deferred, fakeBackend, namesOf, type SentCommand } from '@/test/commands'
import { showOn } from '@/test/platform'

vi.mock('@/bridge/client', () => ({ invokeCommand: vi.fn(), localFileUrl: vi.fn() }))

let pinia: Pinia
let sent: SentCommand[]
let wrapper: VueWrapper | undefined

beforeEach(() => {
  pinia = createPinia()
  setActivePinia(pinia)
  vi.mocked(invokeCommand).mockReset()
  sent = fakeBackend({ save_tags: () => null })
})

afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
  showOn('linux')
})

/** The picker with an owner that adopts every new list, as v-model does. */
function mountPicker(vocabulary: string[], chosen: string[] = [], fileName?: string) {
  useMemeStore().allTags = [...vocabulary]
  const mounted: VueWrapper = mount(TagInput, {
    attachTo: document.body,
    props: {
      modelValue: chosen,
      fileName,
      'onUpdate:modelValue': (tags: string[]) => mounted.setProps({ modelValue: tags }),
    },
    global: { plugins: [pinia, widgetKit] },
  })
  wrapper = mounted
  return mounted
}

const chosenOf = (picker: VueWrapper) => (picker.props() as { modelValue: string[] }).modelValue
const chips = (picker: VueWrapper) => picker.findAll('.tag-chip')
const chip = (picker: VueWrapper, tag: string) => chips(picker).find((button) => button.text() === tag)!
const buttonNamed = (picker: VueWrapper, text: string) =>
  picker.findAll('.ow-btn').find((button) => button.text() === text)!

async function openAndType(picker: VueWrapper, text: string) {
  await picker.get('.tag-input-open').trigger('click')
  await picker.get('.tag-input-custom').setValue(text)
}

describe('choosing', () => {
  test('chips switch tags on and off in the order of choosing; the custom tag comes last', async () => {
    const picker = mountPicker(['a', 'b', 'c', 'd'])
    for (const tag of ['c', 'a', 'd']) await chip(picker, tag).trigger('click')
    await openAndType(picker, 'new')
    await picker.get('.tag-input-custom').trigger('keydown', { key: 'Enter' })
    await flushPromises()
    expect(chosenOf(picker)).toEqual(['c', 'a', 'd', 'new'])

    await chip(picker, 'a').trigger('click')
    expect(chosenOf(picker)).toEqual(['c', 'd', 'new'])
    await chip(picker, 'a').trigger('click')
    expect(chosenOf(picker)).toEqual(['c', 'd', 'new', 'a'])
    expect(
      chips(picker)
        .filter((button) => button.classes('tag-chip--chosen'))
        .map((b) => b.text()),
    ).toEqual(['a', 'c', 'd', 'new'])
    expect(picker.get('.tag-input-chosen-label').text()).toBe('已选择 (4):')
    expect(picker.findAll('.tag-input-pill').map((pill) => pill.text())).toEqual(['c×', 'd×', 'new×', 'a×'])
  })

  test('the × of a chosen pill takes the tag off; no chosen row when nothing is chosen', async () => {
    const picker = mountPicker(['a', 'b'], ['b', 'a'])
    await picker.findAll('.tag-input-remove')[0]!.trigger('click')
    expect(chosenOf(picker)).toEqual(['a'])
    await picker.get('.tag-input-remove').trigger('click')
    expect(chosenOf(picker)).toEqual([])
    expect(picker.find('.tag-input-chosen').exists()).toBe(false)
  })
})

describe('custom tag', () => {
  test('a trimmed new tag joins the vocabulary at its sorted place, chosen, and the field closes', async () => {
    const picker = mountPicker(['b', 'd'])
    await openAndType(picker, '  c  ')
    await picker.get('.tag-input-custom').trigger('keydown', { key: 'Enter' })
    await flushPromises()
    expect(sent).toEqual([{ name: 'save_tags', args: { tags: ['b', 'c', 'd'] } }])
    expect(chips(picker).map((button) => button.text())).toEqual(['b', 'c', 'd'])
    expect(chip(picker, 'c').classes()).toContain('tag-chip--chosen')
    expect(chosenOf(picker)).toEqual(['c'])
    expect(picker.find('.tag-input-custom').exists()).toBe(false)
    await picker.get('.tag-input-open').trigger('click')
    expect((picker.get('.tag-input-custom').element as HTMLInputElement).value).toBe('')
  })

  test('a tag already in the vocabulary is only chosen; the vocabulary is not saved again', async () => {
    const picker = mountPicker(['开心', '难过'])
    await openAndType(picker, ' 开心 ')
    await buttonNamed(picker, '添加').trigger('click')
    await flushPromises()
    expect(chosenOf(picker)).toEqual(['开心'])
    expect(namesOf(sent)).toEqual([])
    expect(useMemeStore().allTags).toEqual(['开心', '难过'])
  })

  test.each([
    ['a tag already chosen', 'a'],
    ['blanks only', '   '],
  ])('%s adds nothing and the field stays open with its text', async (_case, text) => {
    const picker = mountPicker(['a'], ['a'])
    await openAndType(picker, text)
    await picker.get('.tag-input-custom').trigger('keydown', { key: 'Enter' })
    await flushPromises()
    expect(chosenOf(picker)).toEqual(['a'])
    expect(namesOf(sent)).toEqual([])
    expect((picker.get('.tag-input-custom').element as HTMLInputElement).value).toBe(text)
  })

  test.each([
    ['Escape', (picker: VueWrapper) => picker.get('.tag-input-custom').trigger('keydown', { key: 'Escape' })],
    ['取消', (picker: VueWrapper) => buttonNamed(picker, '取消').trigger('click')],
  ])('%s closes the field and forgets its text', async (_case, close) => {
    const picker = mountPicker(['a'])
    await openAndType(picker, 'half typed')
    await close(picker)
    expect(picker.find('.tag-input-custom').exists()).toBe(false)
    expect(picker.get('.tag-input-open').text()).toBe('+ 添加自定义标签')
    await picker.get('.tag-input-open').trigger('click')
    expect((picker.get('.tag-input-custom').element as HTMLInputElement).value).toBe('')
    expect(chosenOf(picker)).toEqual([])
  })

  test('losing the focus closes an empty field and keeps one with text', async () => {
    const picker = mountPicker([])
    await openAndType(picker, '')
    await picker.get('.tag-input-custom').trigger('blur')
    expect(picker.find('.tag-input-custom').exists()).toBe(false)
    await openAndType(picker, 'x')
    await picker.get('.tag-input-custom').trigger('blur')
    expect(picker.find('.tag-input-custom').exists()).toBe(true)
  })

  test('a click opens the field without taking the focus; focusInput() focuses it 50 ms later', async () => {
    vi.useFakeTimers()
    try {
      const picker = mountPicker(['a'])
      await picker.get('.tag-input-open').trigger('click')
      expect(document.activeElement).not.toBe(picker.get('.tag-input-custom').element)
      await buttonNamed(picker, '取消').trigger('click')

      ;(picker.vm as unknown as { focusInput(): void }).focusInput()
      await picker.vm.$nextTick()
      const field = picker.get('.tag-input-custom').element
      expect(document.activeElement).not.toBe(field)
      vi.advanceTimersByTime(50)
      expect(document.activeElement).toBe(field)
    } finally {
      vi.useRealTimers()
    }
  })

  test('with an empty vocabulary there are no chips and a custom tag can still be added', async () => {
    const picker = mountPicker([])
    expect(chips(picker)).toHaveLength(0)
    await openAndType(picker, '新')
    await buttonNamed(picker, '添加').trigger('click')
    await flushPromises()
    expect(chosenOf(picker)).toEqual(['新'])
    expect(chips(picker).map((button) => button.text())).toEqual(['新'])
  })

  test('an input method: the composing text counts once it ends, and its committing Enter adds nothing', async () => {
    const picker = mountPicker([])
    await picker.get('.tag-input-open').trigger('click')
    const field = picker.get('.tag-input-custom')
    const input = field.element as HTMLInputElement
    await field.trigger('compositionstart')
    input.value = 'kai xin'
    await field.trigger('input', { isComposing: true })
    await field.trigger('keydown', { key: 'Enter', isComposing: true })
    input.value = '开心'
    await field.trigger('compositionend', { data: '开心' })
    await flushPromises()
    expect(chosenOf(picker)).toEqual([])
    expect(namesOf(sent)).toEqual([])

    await field.trigger('keydown', { key: 'Enter' })
    await flushPromises()
    expect(chosenOf(picker)).toEqual(['开心'])
  })
})

describe('with an input method on', () => {
  test.each([
    [
      'a tag added with Enter',
      (field: Omit<DOMWrapper<Element>, 'exists'>) => field.trigger('keydown', { key: 'Enter' }),
    ],
    ['Escape', (field: Omit<DOMWrapper<Element>, 'exists'>) => field.trigger('keydown', { key: 'Escape' })],
  ])('%s closes the field and the picker keeps the focus, outside any text field', async (_case, close) => {
    const picker = mountPicker([])
    await openAndType(picker, '完美')
    const field = picker.get('.tag-input-custom')
    ;(field.element as HTMLInputElement).focus()
    await close(field)
    await flushPromises()
    expect(picker.find('.tag-input-custom').exists()).toBe(false)
    expect(document.activeElement).toBe(picker.element)
    expect(document.activeElement).not.toBe(document.body)
    expect((picker.element as HTMLElement).isContentEditable).toBe(false)
  })

  test('a field closed without the focus in it leaves the focus where it was', async () => {
    const picker = mountPicker([])
    await openAndType(picker, 'x')
    await buttonNamed(picker, '取消').trigger('click')
    expect(document.activeElement).toBe(document.body)
  })

  test.each([
    ['the word is still composed at the click', false],
    ['the press itself ended the composition, keeping its raw letters', true],
  ])('添加 pressed while a word is composed adds nothing: %s', async (_case, endsOnPress) => {
    const picker = mountPicker([])
    await openAndType(picker, '开')
    const field = picker.get('.tag-input-custom')
    const input = field.element as HTMLInputElement
    input.focus()
    await field.trigger('compositionstart')
    input.value = '开xin xian'
    await field.trigger('input', { isComposing: true })

    const add = buttonNamed(picker, '添加')
    // WebKitGTK: the press, stamped at its own time, arrives after the compositionend it caused
    const press = new MouseEvent('mousedown', { bubbles: true, cancelable: true })
    await new Promise((done) => setTimeout(done, 2))
    if (endsOnPress) await field.trigger('compositionend', { data: 'xin xian' })
    add.element.dispatchEvent(press)
    expect(press.defaultPrevented).toBe(true) // the focus stays in the field
    await add.trigger('click')
    await flushPromises()
    expect(chosenOf(picker)).toEqual([])
    expect(namesOf(sent)).toEqual([])
    // the raw letters the press left are gone; a word still composed goes on
    expect(input.value).toBe(endsOnPress ? '开' : '开xin xian')

    if (!endsOnPress) await field.trigger('compositionstart')
    input.value = '开新鲜'
    await field.trigger('input', { isComposing: true })
    await field.trigger('compositionend', { data: '新鲜' })
    await new Promise((done) => setTimeout(done, 2))
    add.element.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, cancelable: true }))
    await add.trigger('click')
    await flushPromises()
    expect(chosenOf(picker)).toEqual(['开新鲜'])
  })
})

test('the same custom tag added twice before its save has answered is chosen once', async () => {
  const save = deferred<null>()
  fakeBackend({ save_tags: () => save.promise })
  const picker = mountPicker(['a'], ['a'])
  await openAndType(picker, 'new')
  const field = picker.get('.tag-input-custom')
  await field.trigger('keydown', { key: 'Enter' })
  await buttonNamed(picker, '添加').trigger('click')
  save.resolve(null)
  await flushPromises()
  expect(chosenOf(picker)).toEqual(['a', 'new'])
  expect(useMemeStore().allTags).toEqual(['a', 'new'])
})

describe('names the file system refuses', () => {
  const long = 'a'.repeat(243) // p_taged_ + 243 + .png: 255, the longest name
  test.each([
    ['linux', 'b', '标签太长：文件名会超出系统上限 2 个字节，请减少或缩短标签'],
    ['windows', 'b', '标签太长：文件名会超出系统上限 2 个字符，请减少或缩短标签'],
    // three bytes each on Linux, one UTF-16 unit on Windows
    ['linux', '猫', '标签太长：文件名会超出系统上限 4 个字节，请减少或缩短标签'],
    ['windows', '猫', '标签太长：文件名会超出系统上限 2 个字符，请减少或缩短标签'],
  ] as const)(
    'on %s, a chip that makes the name too long is refused with how much (%s)',
    async (platform, extra, message) => {
      showOn(platform)
      const picker = mountPicker([long, extra, 'c'], [], 'p.png')
      await chip(picker, long).trigger('click')
      expect(chosenOf(picker)).toEqual([long])
      expect(picker.find('.tag-input-error').exists()).toBe(false)
      await chip(picker, extra).trigger('click')
      expect(chosenOf(picker)).toEqual([long])
      expect(picker.get('.tag-input-error').text()).toBe(message)
      // a custom tag too; the vocabulary does not take it
      await openAndType(picker, 'xy')
      await picker.get('.tag-input-custom').trigger('keydown', { key: 'Enter' })
      await flushPromises()
      expect(chosenOf(picker)).toEqual([long])
      expect(picker.get('.tag-input-error').text()).toContain('标签太长')
      expect(namesOf(sent)).toEqual([])
      // taking a tag off is always allowed and clears the message
      await chip(picker, long).trigger('click')
      expect(chosenOf(picker)).toEqual([])
      await flushPromises()
      expect(picker.find('.tag-input-error').exists()).toBe(false)
    },
  )

  test('a long picture name fits on Windows where its bytes would not on Linux', async () => {
    const tags = ['猫'.repeat(200)]
    showOn('windows')
    const picker = mountPicker(tags, [], 'p.png')
    await chip(picker, tags[0]!).trigger('click')
    expect(chosenOf(picker)).toEqual(tags)
  })

  test.each([
    ['linux', 'a/b', '标签不能包含字符 “/”'],
    ['linux', 'a\\b', '标签不能包含字符 “\\”'],
    ['windows', 'a:b', '标签不能包含字符 “:”'],
    ['windows', '问?', '标签不能包含字符 “?”'],
    ['windows', 'a.', '标签不能以 “.” 结尾'],
    ['windows', 'a\u0007', '标签不能包含控制字符 U+0007'],
  ] as const)('on %s, typing %j is refused where it is typed: %s', async (platform, text, message) => {
    showOn(platform)
    const picker = mountPicker(['x'])
    await openAndType(picker, text)
    expect(picker.get('.tag-input-error').text()).toBe(message)
    await picker.get('.tag-input-custom').trigger('keydown', { key: 'Enter' })
    await flushPromises()
    expect(chosenOf(picker)).toEqual([])
    expect(namesOf(sent)).toEqual([])
    expect((picker.get('.tag-input-custom').element as HTMLInputElement).value).toBe(text)
  })

  test('characters only Windows refuses are taken on Linux', async () => {
    const picker = mountPicker([])
    await openAndType(picker, 'a:b?')
    expect(picker.find('.tag-input-error').exists()).toBe(false)
    await picker.get('.tag-input-custom').trigger('keydown', { key: 'Enter' })
    await flushPromises()
    expect(chosenOf(picker)).toEqual(['a:b?'])
  })
})
