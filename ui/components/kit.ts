import type { App } from 'vue'
import OwButton from './OwButton.vue'
import OwInput from './OwInput.vue'
import OwLoading from './OwLoading.vue'

/** Makes the widget kit available to every view under its tag names. */
export const widgetKit = {
  install(app: App) {
    app.component('OwButton', OwButton)
    app.component('OwInput', OwInput)
    app.component('OwLoading', OwLoading)
  },
}

declare module 'vue' {
  interface GlobalComponents {
    OwButton: typeof OwButton
    OwInput: typeof OwInput
    OwLoading: typeof OwLoading
  }
}
