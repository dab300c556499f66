import { defineStore } from 'pinia'
import { shallowRef } from 'vue'
import { invokeCommand } from '../bridge/client'

/** The pictures copied last, newest first, as the backend keeps them (gone pictures left out). */
export const useRecentlySentStore = defineStore('recentlySent', () => {
  const paths = shallowRef<string[]>([])
  // a copy made while a read is on its way reads again: only the newest read applies
  let generation = 0

  async function refresh(): Promise<void> {
    const run = ++generation
    try {
      const list = await invokeCommand('get_recently_sent')
      if (run === generation) paths.value = list
    } catch (error) {
      // the row is a convenience: without it the search works as before
      console.error('Failed to load recently sent pictures:', error)
    }
  }

  return { paths, refresh }
})
