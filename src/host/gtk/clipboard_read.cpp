#include "host/gtk/clipboard_read.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <memory>

namespace meme::host {

namespace {

struct g_free_deleter {
  void operator()(void *p) const { g_free(p); }
};

std::string_view bytes_of(const GtkSelectionData *selection) {
  const gint length = gtk_selection_data_get_length(selection);
  const guchar *data = gtk_selection_data_get_data(selection);
  if (length <= 0 || data == nullptr)
    return {};
  return {reinterpret_cast<const char *>(data), static_cast<std::size_t>(length)};
}

std::string target_name(GdkAtom atom) {
  std::unique_ptr<gchar, g_free_deleter> name(gdk_atom_name(atom));
  return name ? std::string(name.get()) : std::string();
}

bool is_file_target(std::string_view target) {
  return std::ranges::find(file_targets, target) != std::end(file_targets);
}

// The file on this machine that a file URI names; none for another host's.
std::optional<std::string> local_file_of_uri(const std::string &uri) {
  gchar *host = nullptr;
  std::unique_ptr<gchar, g_free_deleter> path(g_filename_from_uri(uri.c_str(), &host, nullptr));
  const std::unique_ptr<gchar, g_free_deleter> named_host(host);
  if (!path)
    return std::nullopt;
  if (host != nullptr && g_ascii_strcasecmp(host, "localhost") != 0 &&
      g_ascii_strcasecmp(host, g_get_host_name()) != 0)
    return std::nullopt;
  return std::string(path.get());
}

} // namespace

std::vector<std::string> files_of_uri_lines(std::string_view text) {
  std::vector<std::string> files;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string line(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\0'))
      line.pop_back();
    if (line.empty() || line.front() == '#' || line == "copy" || line == "cut")
      continue;
    if (auto path = local_file_of_uri(line))
      files.push_back(std::move(*path));
  }
  return files;
}

picture_sources sources_of_selection(const GtkSelectionData *selection) {
  picture_sources sources;
  const std::string target = target_name(gtk_selection_data_get_target(selection));
  const std::string_view bytes = bytes_of(selection);
  if (is_file_target(target)) {
    if (bytes.size() <= max_file_list_bytes)
      sources.files = files_of_uri_lines(bytes);
  } else if (bytes.size() > max_pasted_picture_bytes) {
    // refused by its length at once: never copied
    sources.data.push_back({{}, target, bytes.size()});
  } else if (!bytes.empty()) {
    // GTK frees its buffer when this returns: one copy, kept while the bytes are needed.
    std::shared_ptr<GtkSelectionData> kept(gtk_selection_data_copy(selection),
                                           gtk_selection_data_free);
    sources.data.push_back({shared_bytes(kept, bytes_of(kept.get())), target});
  }
  return sources;
}

result<picture_sources> read_clipboard_pictures() {
  GtkClipboard *clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  if (clipboard == nullptr)
    return fail("no clipboard is available");
  GdkAtom *atoms = nullptr;
  gint count = 0;
  if (!gtk_clipboard_wait_for_targets(clipboard, &atoms, &count))
    return picture_sources{}; // nothing on the clipboard
  std::vector<std::string> offered;
  for (gint i = 0; i < count; ++i)
    offered.push_back(target_name(atoms[i]));
  g_free(atoms);
  const auto offers = [&](std::string_view t) {
    return std::ranges::find(offered, t) != offered.end();
  };

  // As gtk_clipboard_wait_for_contents, but the selection is looked at where GTK hands it over:
  // that function copies the whole of it first, however large.
  const auto read = [&](std::string_view target) {
    struct wait {
      GMainLoop *loop = g_main_loop_new(nullptr, TRUE);
      picture_sources sources;
    } state;
    gtk_clipboard_request_contents(
        clipboard, gdk_atom_intern(std::string(target).c_str(), FALSE),
        +[](GtkClipboard *, GtkSelectionData *selection, gpointer data) {
          auto *w = static_cast<wait *>(data);
          w->sources = sources_of_selection(selection);
          g_main_loop_quit(w->loop);
        },
        &state);
    if (g_main_loop_is_running(state.loop))
      g_main_loop_run(state.loop);
    g_main_loop_unref(state.loop);
    return std::move(state.sources);
  };
  for (std::string_view target : file_targets)
    if (offers(target))
      if (auto sources = read(target); !sources.files.empty())
        return sources;
  for (std::string_view target : picture_targets)
    if (offers(target))
      if (auto sources = read(target); !sources.data.empty())
        return sources;

  picture_sources text_only;
  if (std::unique_ptr<gchar, g_free_deleter> text(gtk_clipboard_wait_for_text(clipboard)); text)
    text_only.text = text.get();
  return text_only;
}

} // namespace meme::host
