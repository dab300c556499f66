import { fileURLToPath } from 'node:url'
import vue from '@vitejs/plugin-vue'
import { defineConfig } from 'vitest/config'

const uiRoot = fileURLToPath(new URL('.', import.meta.url))

export default defineConfig({
  root: uiRoot,
  base: '/',
  plugins: [vue()],
  resolve: {
    alias: { '@': uiRoot },
    // the benchmark lives outside ui/ and must still get ui's copies of these
    dedupe: ['vue', 'pinia', 'vue-router'],
  },
  build: {
    outDir: 'dist',
    assetsDir: 'assets',
    emptyOutDir: true,
    modulePreload: { polyfill: false },
  },
  test: {
    environment: 'happy-dom',
    include: ['**/__tests__/**/*.spec.ts'],
    exclude: ['node_modules/**', 'dist/**'],
    restoreMocks: true,
  },
})
