#pragma once

#include "core/result.hpp"

#include <glib-object.h>

#include <memory>
#include <string>

namespace meme::host {

struct g_unref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T> using g_ptr = std::unique_ptr<T, g_unref>;

// The file URI of an absolute path. Every byte outside the URI's plain characters is
// percent-encoded: blanks, "%", "#", and the UTF-8 of Chinese names survive any reader.
inline result<std::string> file_uri(const std::string &path) {
  GError *error = nullptr;
  char *uri = g_filename_to_uri(path.c_str(), nullptr, &error);
  if (uri == nullptr) {
    std::string text = error->message;
    g_error_free(error);
    return fail(text);
  }
  std::string held = uri;
  g_free(uri);
  return held;
}

} // namespace meme::host
