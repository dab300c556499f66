#include "host/gtk/clipboard_read.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <memory>

namespace meme::host {

namespace {

struct g_free_deleter {
  void operator()(void *p) const { g_free(p); }
};

std::string_view bytes_of(GtkSelectionData *selection) {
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
    std::unique_ptr<gchar, g_free_deleter> path(
        g_filename_from_uri(line.c_str(), nullptr, nullptr));
    if (path)
      files.emplace_back(path.get());
  }
  return files;
}

picture_sources sources_of_selection(GtkSelectionData *selection) {
  picture_sources sources;
  const std::string target = target_name(gtk_selection_data_get_target(selection));
  const std::string_view bytes = bytes_of(selection);
  if (std::ranges::find(file_targets, target) != std::end(file_targets))
    sources.files = files_of_uri_lines(bytes);
  else if (!bytes.empty())
    sources.data.push_back({std::string(bytes), target});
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

  const auto read = [&](std::string_view target) {
    picture_sources sources;
    GtkSelectionData *selection = gtk_clipboard_wait_for_contents(
        clipboard, gdk_atom_intern(std::string(target).c_str(), FALSE));
    if (selection != nullptr) {
      sources = sources_of_selection(selection);
      gtk_selection_data_free(selection);
    }
    return sources;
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
