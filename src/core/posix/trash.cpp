#include "core/trash.hpp"

#include <gio/gio.h>

#include <memory>

namespace meme {

namespace {
struct g_object_unref_deleter {
  void operator()(void *object) const { g_object_unref(object); }
};
struct g_error_free_deleter {
  void operator()(GError *error) const { g_error_free(error); }
};
} // namespace

// GIO follows the freedesktop trash layout: the home trash for files on the home's volume, a
// .Trash-<uid> folder at the top of any other volume, and a refusal where neither can be had
// (system mounts, read-only volumes) rather than a deletion.
result<void> move_to_trash(const std::string &path) {
  std::unique_ptr<GFile, g_object_unref_deleter> file(g_file_new_for_path(path.c_str()));
  GError *raw = nullptr;
  if (g_file_trash(file.get(), nullptr, &raw))
    return {};
  std::unique_ptr<GError, g_error_free_deleter> error(raw);
  return fail(error_info{error->code, error->message});
}

} // namespace meme
