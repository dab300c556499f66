import { createPinia } from 'pinia'
import { createApp } from 'vue'
import { widgetKit } from './components/kit'
import { createAppRouter } from './router'
import App from './App.vue'
import './styles/index.css'

const app = createApp(App)
app.use(createPinia())
app.use(createAppRouter())
app.use(widgetKit)
app.mount('#app')
