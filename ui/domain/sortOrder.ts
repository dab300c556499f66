// The orders of the search view: the folder's, by name, newest first, most sent first.
import type { MemeFile } from './records'

export type SortOrder = 'default' | 'name' | 'added' | 'sent'

/** The orders as the view offers them, in this order. */
export const SORT_ORDERS: readonly { order: SortOrder; label: string }[] = [
  { order: 'default', label: '默认' },
  { order: 'name', label: '名称' },
  { order: 'added', label: '最近添加' },
  { order: 'sent', label: '最常发送' },
]

export function isSortOrder(value: unknown): value is SortOrder {
  return SORT_ORDERS.some((entry) => entry.order === value)
}

/** What an order needs to know of a picture beyond its record. */
export interface OrderKeys {
  /** modification time in milliseconds; undefined while not known (ordered as the newest) */
  timeOf(file: MemeFile): number | undefined
  /** how often it was sent */
  countOf(file: MemeFile): number
}

// Pinyin for Chinese, numbers by value ("图2" before "图10"), Latin case aside.
const nameCollator = new Intl.Collator('zh-Hans-CN', { numeric: true })

/**
 * The pictures in `order`, always a new array (a record changed in place gives a new ordering for
 * the views to follow). Equal keys keep the folder's order. Each key is read once per picture, not
 * once per comparison.
 */
export function orderFiles(files: readonly MemeFile[], order: SortOrder, keys: OrderKeys): readonly MemeFile[] {
  if (order === 'default') return files.slice()
  const positions = Array.from(files.keys())
  if (order === 'name') {
    const names = files.map((file) => file.name)
    positions.sort((a, b) => nameCollator.compare(names[a] as string, names[b] as string) || a - b)
  } else {
    const values = Float64Array.from(files, (file) =>
      order === 'added' ? (keys.timeOf(file) ?? Infinity) : keys.countOf(file),
    )
    // descending; Infinity - Infinity is NaN, which the || passes on to the position
    positions.sort((a, b) => (values[b] as number) - (values[a] as number) || a - b)
  }
  return positions.map((at) => files[at] as MemeFile)
}
