/*
 * Narrows a list of paths to the animated WebP files, testing the name first and then no more than
 * a fixed-size head of the file.
 */
#include "commands/animated_pictures.hpp"

#include "core/file_name.hpp"
#include "core/path_style.hpp"
#include "core/regular_file.hpp"
#include "media/animated_webp.hpp"

#include <array>
#include <span>

namespace meme {

namespace {

bool is_animated_webp_at(const std::string &path) {
  if (path.find('\0') != std::string::npos ||
      !ascii_iequals(name_extension(last_component(path)), "webp"))
    return false;
  auto opened = open_regular_file(path);
  if (!opened)
    return false;
  std::array<char, media::animated_webp_head_bytes> head{};
  std::size_t have = 0;
  // One read may return fewer bytes than asked for, so reading goes on until the head is full. A
  // file that ends sooner, or fails to read, counts as not animated.
  while (have < head.size()) {
    auto got = opened.file.read_some(std::span(head).subspan(have));
    if (!got || got.value() == 0)
      return false;
    have += got.value();
  }
  return media::is_animated_webp(std::string_view(head.data(), have));
}

} // namespace

std::vector<std::string> animated_pictures(const std::vector<std::string> &paths) {
  std::vector<std::string> animated;
  for (const auto &path : paths)
    if (is_animated_webp_at(path))
      animated.push_back(path);
  return animated;
}

} // namespace meme
