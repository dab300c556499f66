import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, expect, test, vi } from 'vitest'
import { invokeCommand } from '@/bridge/client'
import type { MemeFile } from '@/domain/records'
import { useListingStore } from '@/stores/listing'
import { useMemeStore } from '@/stores/memes'
import { useSelectionStore, type SelectionClick } from '@/stores/selection'
import { fakeBackend } from '@/test/commands'

vi.mock('@/bridge/client', () => ({ invokeCommand: vi.fn(), localFileUrl: vi.fn() }))

// 25 pictures: page 1 holds m0 to m19, page 2 m20 to m24
const files: MemeFile[] = Array.from({ length: 25 }, (_, i) => ({
  name: `m${i}.png`,
  path: `/memes/m${i}.png`,
  is_tagged: false,
  tags: [],
}))
const at = (i: number) => `/memes/m${i}.png`

beforeEach(async () => {
  setActivePinia(createPinia())
  vi.mocked(invokeCommand).mockReset()
  fakeBackend({ scan_folder: () => files.map((file) => ({ ...file })), save_tags: () => null })
  await useMemeStore().scanFolder('/memes')
})

// A step: a plain click (or an arrow key) on a picture, a click with a modifier, or a key.
type Step = ['select', number] | [SelectionClick, number] | ['ctrl+a'] | ['escape'] | ['search', string]

function run(steps: Step[]): number[] {
  const selection = useSelectionStore()
  const memes = useMemeStore()
  // the single selection of the search view: where the last click or arrow left it
  let selected: string | null = at(0)
  for (const step of steps) {
    if (step[0] === 'select') {
      selected = at(step[1])
      selection.selectOnly(selected)
    } else if (step[0] === 'ctrl+a') selection.selectAll()
    else if (step[0] === 'escape') selection.clear()
    else if (step[0] === 'search') memes.setSearchQuery(step[1])
    else {
      selection.click(at(step[1]), step[0], selected)
      selected = at(step[1])
    }
  }
  return selection.chosenFiles.map((file) => Number(/m(\d+)/.exec(file.name)?.[1]))
}

test.each<[string, Step[], number[]]>([
  ['a plain click selects only that picture', [['select', 3]], []],
  [
    'Ctrl+click adds to the picture selected before',
    [
      ['select', 3],
      ['toggle', 5],
    ],
    [3, 5],
  ],
  [
    'Ctrl+click again takes a picture out',
    [
      ['select', 3],
      ['toggle', 5],
      ['toggle', 7],
      ['toggle', 5],
    ],
    [3, 7],
  ],
  [
    'taking out all but one is the single selection again',
    [
      ['select', 3],
      ['toggle', 5],
      ['toggle', 3],
    ],
    [],
  ],
  [
    'Shift+click takes the range from the last click',
    [
      ['select', 2],
      ['range', 6],
    ],
    [2, 3, 4, 5, 6],
  ],
  [
    'a range upwards',
    [
      ['select', 6],
      ['range', 4],
    ],
    [4, 5, 6],
  ],
  [
    'a range across pages, anchored on page 1',
    [
      ['select', 18],
      ['range', 22],
    ],
    [18, 19, 20, 21, 22],
  ],
  [
    'a second Shift+click moves the end of the range, not its start',
    [
      ['select', 2],
      ['range', 6],
      ['range', 4],
    ],
    [2, 3, 4],
  ],
  [
    'Ctrl+Shift+click adds a range to what is chosen',
    [
      ['select', 0],
      ['toggle', 10],
      ['add-range', 12],
    ],
    [0, 10, 11, 12],
  ],
  ['Ctrl+A chooses every result, on every page', [['ctrl+a']], [...files.keys()]],
  ['Escape goes back to the single selection', [['ctrl+a'], ['escape']], []],
  [
    'an arrow key (a plain select) ends the choice',
    [
      ['select', 1],
      ['toggle', 2],
      ['select', 3],
    ],
    [],
  ],
  ['Ctrl+A chooses only the search results', [['search', 'm2'], ['ctrl+a']], [2, 20, 21, 22, 23, 24]],
  ['another search drops the choice', [['ctrl+a'], ['search', 'm1']], []],
])('%s', (_, steps, chosen) => {
  expect(run(steps)).toEqual(chosen)
})

test('a picture that leaves the folder leaves the choice', () => {
  const selection = useSelectionStore()
  selection.click(at(1), 'toggle', at(0))
  selection.click(at(2), 'toggle', at(1))
  useListingStore().removeRecord(at(1))
  expect(selection.chosenFiles.map((file) => file.name)).toEqual(['m0.png', 'm2.png'])
  useListingStore().removeRecord(at(2))
  expect(selection.isMany).toBe(false)
})
