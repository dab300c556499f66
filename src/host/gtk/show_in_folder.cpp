#include "host/gtk/show_in_folder.hpp"

#include "host/gtk/glib_support.hpp"

#include <gio/gio.h>

namespace meme::host {

namespace {

// A file manager that is there answers at once; one that is being started may take a while.
constexpr int file_manager_timeout_ms = 10'000;

std::string taken_text(GError *error) {
  std::string text = error != nullptr ? error->message : "unknown error";
  g_clear_error(&error);
  return text;
}

} // namespace

result<void> show_items_on_bus(GDBusConnection *bus, const std::string &path) {
  auto uri = file_uri(path);
  if (!uri)
    return fail(std::move(uri).error());
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&uris, "s", uri.value().c_str());
  GError *error = nullptr;
  GVariant *reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
      "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr,
      G_DBUS_CALL_FLAGS_NONE, file_manager_timeout_ms, nullptr, &error);
  if (reply == nullptr)
    return fail(taken_text(error));
  g_variant_unref(reply);
  return {};
}

result<void> show_in_file_manager(const std::string &path) {
  GError *error = nullptr;
  g_ptr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  std::string bus_failure;
  if (bus) {
    auto shown = show_items_on_bus(bus.get(), path);
    if (shown)
      return shown;
    bus_failure = shown.error().message;
  } else {
    bus_failure = taken_text(error);
  }
  // No file manager that selects: at least the folder, opened as the desktop opens folders.
  g_ptr<GFile> file(g_file_new_for_path(path.c_str()));
  g_ptr<GFile> folder(g_file_get_parent(file.get()));
  if (!folder)
    return fail(bus_failure);
  char *folder_uri = g_file_get_uri(folder.get());
  const gboolean launched = g_app_info_launch_default_for_uri(folder_uri, nullptr, &error);
  g_free(folder_uri);
  if (!launched)
    return fail(bus_failure + "; " + taken_text(error));
  return {};
}

} // namespace meme::host
