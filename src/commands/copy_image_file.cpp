#include "commands/copy_image_file.hpp"

#include "commands/tagged_name.hpp"
#include "core/path_style.hpp"
#include "media/picture.hpp"

#include <algorithm>
#include <filesystem>
#include <string_view>

namespace meme {

bool is_gif_path(const std::string &file_path) {
  const auto name_start =
      std::find_if(file_path.rbegin(), file_path.rend(), is_path_separator).base();
  const std::string_view name =
      std::string_view(file_path).substr(static_cast<std::size_t>(name_start - file_path.begin()));
  const std::string_view extension = name_extension(name);
  // No letter outside ASCII lower-cases to g, i or f, so comparing ASCII letters is the full
  // Unicode lower-case comparison.
  if (extension.size() != 3)
    return false;
  constexpr std::string_view gif = "gif";
  for (std::size_t i = 0; i < 3; ++i) {
    const char c = extension[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != gif[i])
      return false;
  }
  return true;
}

result<void> copy_image_file(app_handle &app, const std::string &file_path) {
  // From UTF-8 explicitly: a plain std::string would be read in the Windows code page.
  const std::u8string_view utf8(reinterpret_cast<const char8_t *>(file_path.data()),
                                file_path.size());
  std::error_code ec;
  if (file_path.find('\0') != std::string::npos ||
      !std::filesystem::exists(std::filesystem::status(std::filesystem::path(utf8), ec)))
    return fail("File does not exist");

  if (is_gif_path(file_path)) {
    if (auto copied = app.copy_file_to_clipboard(file_path); !copied)
      return fail("Failed to copy file: " + copied.error());
    return {};
  }

  // Decoded before the clipboard is touched: a picture that fails leaves the clipboard as it was.
  auto image = media::decode_picture(file_path);
  if (!image)
    return fail("Failed to open image: " + image.error());
  if (auto copied = app.copy_image_to_clipboard(std::move(image).value()); !copied)
    return fail("Failed to copy to clipboard: " + copied.error());
  return {};
}

} // namespace meme
