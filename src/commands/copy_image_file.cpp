#include "commands/copy_image_file.hpp"

#include "commands/animation_gif.hpp"
#include "commands/recently_sent.hpp"
#include "core/file_io.hpp"
#include "core/file_name.hpp"
#include "core/native_path.hpp"
#include "core/path_style.hpp"
#include "core/regular_file.hpp"
#include "media/animated_webp.hpp"
#include "media/picture.hpp"

#include <array>
#include <span>
#include <string_view>

namespace meme {

namespace {

// The GIF signature at the file's start ("GIF87a" or "GIF89a").
// Up to `size` bytes of the file's start (fewer when it is shorter).
template <std::size_t size> result<std::string> read_head(regular_file &file) {
  std::array<char, size> head{};
  std::size_t have = 0;
  while (have < head.size()) {
    auto got = file.read_some(std::span(head).subspan(have));
    if (!got)
      return fail(got.error());
    if (got.value() == 0)
      break;
    have += got.value();
  }
  return std::string(head.data(), have);
}

result<void> starts_as_gif(regular_file &file) {
  auto head = read_head<6>(file);
  if (!head)
    return fail(std::move(head).error());
  if (head.value() != "GIF87a" && head.value() != "GIF89a")
    return fail("Not a GIF file");
  return {};
}

// Whether the WebP file is an animation; the file is at its start again afterwards.
result<bool> is_animated_webp_file(regular_file &file) {
  auto head = read_head<media::animated_webp_head_bytes>(file);
  if (!head)
    return fail(std::move(head).error());
  if (auto back = file.rewind(); !back)
    return fail(std::move(back).error());
  return media::is_animated_webp(head.value());
}

// Chat programs animate only GIF files: an animation is sent as the GIF made of it.
result<void> copy_animation(app_handle &app, regular_file &file) {
  auto bytes = file.read_all();
  if (!bytes)
    return fail("Failed to open image: " + bytes.error().message);
  auto gif = animation_gif(app, bytes.value());
  if (!gif)
    return fail("Failed to open image: " + gif.error().message);
  return app.copy_file_to_clipboard(path_to_utf8(gif.value()))
      .transform_error(prefixed("Failed to copy file: "));
}

} // namespace

bool is_gif_path(const std::string &file_path) {
  // No letter outside ASCII lower-cases to g, i or f, so comparing ASCII letters is the full
  // Unicode lower-case comparison.
  return ascii_iequals(name_extension(last_component(file_path)), "gif");
}

result<void> copy_image_file(app_handle &app, const std::string &file_path) {
  if (file_path.find('\0') != std::string::npos || !query_path(file_path))
    return fail("File does not exist");
  // Checked on the open file: a pipe, a device or a huge file answers at once, never read.
  auto opened = open_regular_file(file_path);
  if (!opened && opened.refusal != open_refusal::unreadable)
    return fail(opened.error);

  if (is_gif_path(file_path)) {
    if (!opened)
      return fail("Failed to copy file: " + opened.error);
    // Offered as a GIF, the file must be one: a chat program would send whatever it holds.
    if (auto gif = starts_as_gif(opened.file); !gif)
      return fail("Failed to open image: " + gif.error().message);
    return app.copy_file_to_clipboard(file_path).transform_error(prefixed("Failed to copy file: "));
  }

  if (!opened)
    return fail("Failed to open image: " + opened.error);
  if (ascii_iequals(name_extension(last_component(file_path)), "webp")) {
    auto animated = is_animated_webp_file(opened.file);
    if (!animated)
      return fail("Failed to open image: " + animated.error().message);
    if (animated.value())
      return copy_animation(app, opened.file);
  }
  // Decoded before the clipboard is touched: a picture that fails leaves the clipboard as it was.
  return media::decode_picture(file_path, opened.file)
      .transform_error(prefixed("Failed to open image: "))
      .and_then([&](media::rgba_image &&image) {
        return app.copy_image_to_clipboard(std::move(image), file_path)
            .transform_error(prefixed("Failed to copy to clipboard: "));
      });
}

result<void> copy_image_file_and_remember(app_handle &app, const std::string &file_path) {
  auto copied = copy_image_file(app, file_path);
  if (copied)
    (void)record_recently_sent(app, file_path);
  return copied;
}

} // namespace meme
