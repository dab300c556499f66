#include "commands/copy_image_file.hpp"

#include "commands/recently_sent.hpp"
#include "commands/send_counts.hpp"
#include "core/file_io.hpp"
#include "core/file_name.hpp"
#include "core/path_style.hpp"
#include "core/regular_file.hpp"
#include "media/picture.hpp"

#include <array>
#include <span>
#include <string_view>

namespace meme {

namespace {

// The GIF signature at the file's start ("GIF87a" or "GIF89a").
result<void> starts_as_gif(regular_file &file) {
  std::array<char, 6> head{};
  std::size_t have = 0;
  while (have < head.size()) {
    auto got = file.read_some(std::span(head).subspan(have));
    if (!got)
      return fail(got.error());
    if (got.value() == 0)
      break;
    have += got.value();
  }
  const std::string_view signature(head.data(), have);
  if (signature != "GIF87a" && signature != "GIF89a")
    return fail("Not a GIF file");
  return {};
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
  if (copied) {
    (void)record_recently_sent(app, file_path);
    (void)count_sent(app, file_path);
  }
  return copied;
}

} // namespace meme
