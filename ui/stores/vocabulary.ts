import { defineStore } from 'pinia'
import { ref } from 'vue'
import { invokeCommand } from '../bridge/client'
import type { MemeFile } from '../domain/records'
import { DEFAULT_TAGS, sortTags } from '../domain/vocabulary'

// The tags the sidebar and the pickers offer, kept in tags.json.
export const useVocabularyStore = defineStore('vocabulary', () => {
  const allTags = ref<string[]>([])

  async function saveTagsToStorage(): Promise<void> {
    try {
      await invokeCommand('save_tags', { tags: [...allTags.value] })
    } catch (error) {
      console.error('Failed to save tags:', error)
    }
  }

  /** Every tag the pictures carry joins the vocabulary, which is saved. */
  async function mergeTagsFrom(files: MemeFile[]): Promise<void> {
    const merged = new Set(allTags.value)
    // indexed loops: this runs after every rename, and an iterator per record costs ~10x on 100,000
    for (let i = 0; i < files.length; i++) {
      const tags = (files[i] as MemeFile).tags
      for (let j = 0; j < tags.length; j++) merged.add(tags[j] as string)
    }
    allTags.value = sortTags(merged)
    await saveTagsToStorage()
  }

  async function loadTagsFromStorage(): Promise<void> {
    if (allTags.value.length > 0) return
    let stored: string[] | null
    try {
      stored = await invokeCommand('load_tags')
    } catch (error) {
      console.error('Failed to load tags:', error)
      allTags.value = [...DEFAULT_TAGS]
      return
    }
    if (stored && stored.length > 0) {
      allTags.value = sortTags(stored)
    } else {
      allTags.value = [...DEFAULT_TAGS]
      await saveTagsToStorage()
    }
  }

  async function addTag(tag: string): Promise<void> {
    const trimmed = tag.trim()
    if (trimmed === '' || allTags.value.includes(trimmed)) return
    allTags.value = sortTags([...allTags.value, trimmed])
    await saveTagsToStorage()
  }

  /**
   * Takes back a step's change of the vocabulary: tags it added leave unless a picture of `files`
   * still carries them; tags it removed come back.
   */
  async function restoreVocabulary(added: string[], removed: string[], files: MemeFile[]) {
    if (added.length === 0 && removed.length === 0) return
    const carried = new Set<string>()
    for (const file of files) for (const tag of file.tags) carried.add(tag)
    const vocabulary = new Set(allTags.value)
    for (const tag of added) if (!carried.has(tag)) vocabulary.delete(tag)
    for (const tag of removed) vocabulary.add(tag)
    allTags.value = sortTags(vocabulary)
    await saveTagsToStorage()
  }

  return { allTags, saveTagsToStorage, mergeTagsFrom, loadTagsFromStorage, addTag, restoreVocabulary }
})
