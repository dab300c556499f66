#include "host/gtk/clipboard.hpp"

#include "host/gtk/glib_support.hpp"
#include "media/clipboard_encodings.hpp"

#include <gtk/gtk.h>

#include <memory>
#include <optional>

namespace meme::host {

namespace {

// What the clipboard holds while this program owns it; freed when another owner takes over.
struct offer {
  media::rgba_image image;
  std::optional<std::string> png; // made on the first paste that asks for it
  std::optional<std::string> bmp;
  std::string uri_list;           // file route
  std::string gnome_copied_files; // file route
  std::string html;               // both routes
};

enum target_id : guint { png_target, bmp_target, uri_list_target, gnome_files_target, html_target };

const GtkTargetEntry image_targets[] = {
    {const_cast<gchar *>("image/png"), 0, png_target},
    {const_cast<gchar *>("image/bmp"), 0, bmp_target},
    {const_cast<gchar *>("text/html"), 0, html_target},
};

const GtkTargetEntry file_targets[] = {
    {const_cast<gchar *>("text/uri-list"), 0, uri_list_target},
    {const_cast<gchar *>("x-special/gnome-copied-files"), 0, gnome_files_target},
    {const_cast<gchar *>("text/html"), 0, html_target},
};

void set_bytes(GtkSelectionData *selection, const std::string &bytes) {
  gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8,
                         reinterpret_cast<const guchar *>(bytes.data()),
                         static_cast<gint>(bytes.size()));
}

void answer_paste(GtkClipboard *, GtkSelectionData *selection, guint target, gpointer data) {
  auto &held = *static_cast<offer *>(data);
  switch (target) {
  case png_target:
    if (!held.png) {
      auto encoded = media::encode_png(held.image);
      if (!encoded)
        return; // the paste gets nothing rather than a broken picture
      held.png = std::move(encoded).value();
    }
    set_bytes(selection, *held.png);
    break;
  case bmp_target:
    if (!held.bmp)
      held.bmp = media::encode_bmp_v5(held.image);
    set_bytes(selection, *held.bmp);
    break;
  case uri_list_target:
    set_bytes(selection, held.uri_list);
    break;
  case gnome_files_target:
    set_bytes(selection, held.gnome_copied_files);
    break;
  case html_target:
    set_bytes(selection, held.html);
    break;
  default:
    break;
  }
}

void release_offer(GtkClipboard *, gpointer data) {
  delete static_cast<offer *>(data);
}

result<void> put_on_clipboard(std::unique_ptr<offer> held, const GtkTargetEntry *targets,
                              guint count) {
  GtkClipboard *clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  if (clipboard == nullptr)
    return fail("no clipboard is available");
  if (!gtk_clipboard_set_with_data(clipboard, targets, count, answer_paste, release_offer,
                                   held.get()))
    return fail("the clipboard could not be taken over");
  held.release(); // the clipboard owns it now and frees it in release_offer
  // all targets go to the clipboard manager when the program quits
  gtk_clipboard_set_can_store(clipboard, nullptr, 0);
  return {};
}

} // namespace

result<void> put_image_on_clipboard(media::rgba_image image, const std::string &source_path) {
  auto held = std::make_unique<offer>();
  held->image = std::move(image);
  held->html = media::picture_html(source_path);
  return put_on_clipboard(std::move(held), image_targets, G_N_ELEMENTS(image_targets));
}

result<void> put_file_on_clipboard(const std::string &path) {
  return put_files_on_clipboard({path});
}

result<void> put_files_on_clipboard(const std::vector<std::string> &paths) {
  if (paths.empty())
    return fail("no file to copy");
  auto held = std::make_unique<offer>();
  held->gnome_copied_files = "copy";
  for (const auto &path : paths) {
    auto uri = file_uri(path);
    if (!uri)
      return fail(uri.error());
    // text/uri-list ends every line with CRLF; GNOME's list puts one URI on each further line
    held->uri_list += uri.value() + "\r\n";
    held->gnome_copied_files += "\n" + uri.value();
    held->html += media::picture_html(path);
  }
  return put_on_clipboard(std::move(held), file_targets, G_N_ELEMENTS(file_targets));
}

void hand_clipboard_to_manager() {
  if (GtkClipboard *clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD))
    gtk_clipboard_store(clipboard);
}

} // namespace meme::host
