import { createRouter, createWebHistory, type RouteRecordRaw, type RouterHistory } from 'vue-router'
import DuplicatesView from './views/DuplicatesView.vue'
import GalleryView from './views/GalleryView.vue'
import TaggingView from './views/TaggingView.vue'
import TagsView from './views/TagsView.vue'
import WelcomeView from './views/WelcomeView.vue'

export const routes: RouteRecordRaw[] = [
  { path: '/', name: 'welcome', component: WelcomeView },
  { path: '/tagging', name: 'tagging', component: TaggingView },
  { path: '/gallery', name: 'gallery', component: GalleryView },
  { path: '/tags', name: 'tags', component: TagsView },
  { path: '/duplicates', name: 'duplicates', component: DuplicatesView },
]

export function createAppRouter(history: RouterHistory = createWebHistory()) {
  return createRouter({ history, routes })
}
