#include "host/gtk/tray_icon.hpp"

#include "host/gtk/app_identity.hpp"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

namespace meme::host {

namespace {

constexpr const char *watcher_name = "org.kde.StatusNotifierWatcher";

GtkWidget *menu_item(GtkWidget *menu, const char *label, std::function<void()> *handler) {
  GtkWidget *item = gtk_menu_item_new_with_label(label);
  g_signal_connect_swapped(item, "activate",
                           G_CALLBACK(+[](std::function<void()> *run) { (*run)(); }), handler);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  return item;
}

} // namespace

tray_icon::tray_icon(handlers on, bool watch_the_bus) : m_on(std::move(on)) {
  if (!watch_the_bus)
    return;
  m_watch = g_bus_watch_name(
      G_BUS_TYPE_SESSION, watcher_name, G_BUS_NAME_WATCHER_FLAGS_NONE,
      +[](GDBusConnection *, const char *, const char *, gpointer me) {
        static_cast<tray_icon *>(me)->set_available(true);
      },
      +[](GDBusConnection *, const char *, gpointer me) {
        static_cast<tray_icon *>(me)->set_available(false);
      },
      this, nullptr);
}

tray_icon::~tray_icon() {
  if (m_watch != 0)
    g_bus_unwatch_name(m_watch);
  if (m_indicator)
    g_object_unref(m_indicator);
}

void tray_icon::set_shown(bool shown) {
  m_shown = shown;
  apply();
}

void tray_icon::set_available(bool available) {
  if (available == m_available)
    return;
  m_available = available;
  apply();
  if (m_on.availability_changed)
    m_on.availability_changed(available);
}

void tray_icon::apply() {
  const bool wanted = m_shown && m_available;
  if (wanted && m_indicator == nullptr) {
    m_indicator =
        app_indicator_new(program_name, program_name, APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    app_indicator_set_title(m_indicator, product_name);
    GtkWidget *menu = gtk_menu_new();
    GtkWidget *show = menu_item(menu, "显示窗口", &m_on.show_window);
    menu_item(menu, "退出", &m_on.quit);
    gtk_widget_show_all(menu);
    app_indicator_set_menu(m_indicator, GTK_MENU(menu));
    // a middle click on the icon, where the tray offers it
    app_indicator_set_secondary_activate_target(m_indicator, show);
  }
  if (m_indicator)
    app_indicator_set_status(m_indicator,
                             wanted ? APP_INDICATOR_STATUS_ACTIVE : APP_INDICATOR_STATUS_PASSIVE);
}

} // namespace meme::host
