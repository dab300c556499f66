import { defineStore, storeToRefs } from 'pinia'
import { invokeCommand } from '../bridge/client'
import { useListingStore } from './listing'
import { useSearchStore } from './search'
import { useTagPassStore } from './tagPasses'
import { useVocabularyStore } from './vocabulary'

export { DEFAULT_TAGS, mergeTag, sortTags } from '../domain/vocabulary'
export { fileNameOf } from '../domain/paths'
export { PAGE_SIZE } from './search'
export { RENAME_BATCH, type TagPass, type TagRenameOutcome, type UndoOutcome } from './tagPasses'

// The pictures of the chosen folder as the views use them: one store that names every member,
// each kept by the store of its concern (the listing, the search, the vocabulary, the tag passes
// with the undo journal).
export const useMemeStore = defineStore('emoji', () => {
  const listing = useListingStore()
  const search = useSearchStore()
  const vocabulary = useVocabularyStore()
  const passes = useTagPassStore()
  const { allFiles, isLoading, untaggedFiles, taggedFiles } = storeToRefs(listing)
  const { searchQuery, currentPage, filteredFiles, paginatedFiles, totalPages } = storeToRefs(search)
  const { allTags } = storeToRefs(vocabulary)
  const { tagPass, undoing } = storeToRefs(passes)

  /** Puts the picture itself on the system clipboard. */
  async function copyImage(path: string): Promise<void> {
    await invokeCommand('copy_image_file', { filePath: path })
  }

  return {
    allFiles,
    allTags,
    isLoading,
    currentPage,
    pageSize: search.pageSize,
    searchQuery,
    tagPass,
    undoing,
    untaggedFiles,
    taggedFiles,
    filteredFiles,
    paginatedFiles,
    totalPages,
    scanFolder: listing.scanFolder,
    tagFile: passes.tagFile,
    renamePicture: passes.renamePicture,
    addTag: vocabulary.addTag,
    deleteTag: passes.deleteTag,
    renameTag: passes.renameTag,
    undoLast: passes.undoLast,
    trashPicture: passes.trashPicture,
    moveToTrash: passes.moveToTrash,
    copyImage,
    setSearchQuery: search.setSearchQuery,
    goToPage: search.goToPage,
    loadTagsFromStorage: vocabulary.loadTagsFromStorage,
    saveTagsToStorage: vocabulary.saveTagsToStorage,
    pinyinKeysReady: search.pinyinKeysReady,
    applyFolderChange: listing.applyFolderChange,
  }
})
