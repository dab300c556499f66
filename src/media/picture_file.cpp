/*
 * Opens a picture by its path, then either decodes it within a side limit or reads just its first
 * bytes for the size they state.
 */
#include "media/picture_file.hpp"

#include "core/regular_file.hpp"
#include "media/thumbnail.hpp"

#include <string_view>

namespace meme::media {

namespace {

std::optional<picture_size> gif_size(std::string_view head) {
  if (head.size() < 10 || (!head.starts_with("GIF87a") && !head.starts_with("GIF89a")))
    return std::nullopt;
  // Low byte first: 0x40 0x01 gives 64 + 256 = 320.
  const auto u16 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(head[at]) |
                                      static_cast<unsigned char>(head[at + 1]) << 8);
  };
  return picture_size{u16(6), u16(8)};
}

} // namespace

std::optional<decoded_file> decode_file_within(const std::string &path, std::uint32_t max_side) {
  auto opened = open_regular_file(path);
  if (!opened)
    return std::nullopt;
  regular_file file = std::move(opened.file);
  // A failed decode still yields a decoded_file, with the error in its image; nullopt means the
  // file did not open.
  auto image = decode_picture_within(path, file, max_side);
  return decoded_file{std::move(image), file.size(), file.modified()};
}

picture_size size_in_file_header(const std::string &path) {
  auto opened = open_regular_file(path);
  if (!opened)
    return {};
  std::string head(header_bytes, '\0');
  std::size_t got = 0;
  // A read may bring fewer bytes than asked; end of file or an error stops the loop, and the bytes
  // already read are still parsed.
  while (got < head.size()) {
    auto n = opened.file.read_some({head.data() + got, head.size() - got});
    if (!n || n.value() == 0)
      break;
    got += n.value();
  }
  // Drops the unread zero filler, so gif_size's length check counts only bytes from the file.
  head.resize(got);
  if (auto size = picture_size_in_header(path, head))
    return *size;
  return gif_size(head).value_or(picture_size{});
}

} // namespace meme::media
