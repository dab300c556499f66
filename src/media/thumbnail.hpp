#pragma once

#include "core/regular_file.hpp"
#include "core/result.hpp"
#include "media/picture.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Thumbnails of big pictures for the grid, kept in the desktop's thumbnail layout:
// <dir>/large/<md5 of the picture's file URI>.png, a PNG that names its picture in the tEXt keys
// Thumb::URI and Thumb::MTime (and Thumb::Size), so a thumbnail of a changed picture is seen to
// be stale. Ours add X-Nuonuo::Stamp, the picture's content_stamp, which tells a picture
// replaced by one of the same size and modification second.
namespace meme::media {

// The thumbnails' longer side: the layout's "large" size, which covers a grid cell (110 to 150
// CSS pixels in a usual window) on a screen of twice the density within a few percent.
inline constexpr std::uint32_t thumbnail_side = 256;

// Pictures whose longer side is above this go through a thumbnail; smaller ones (stickers) cost
// at most 1 MB decoded and are shown as they are.
inline constexpr std::uint32_t thumbnail_above_side = 512;

// A picture whose header does not tell its size (a JPEG with more than `header_bytes` of
// metadata before its frame) goes through a thumbnail when its file is above this.
inline constexpr std::uint64_t thumbnail_above_bytes = std::uint64_t{1} << 20;

// How much of a file picture_size_in_header is given.
inline constexpr std::size_t header_bytes = 256 * 1024;

// The picture's size as the start of its file states it (PNG, JPEG, WebP or BMP, chosen by the
// extension of `path`), as it is shown: a JPEG turned by its EXIF orientation; nullopt when the
// bytes do not say.
[[nodiscard]] std::optional<picture_size> picture_size_in_header(std::string_view path,
                                                                 std::string_view head);

// Whether pictures of this file name's format are ever thumbnailed: those decoded here, never a
// GIF, whose animation stays.
[[nodiscard]] bool has_thumbnail_format(std::string_view path);

// Whether the grid shows this picture through a thumbnail: a format that is decoded here (never
// a GIF, whose animation stays) of a size above the thresholds. `size` is what the header said.
[[nodiscard]] bool wants_thumbnail(std::string_view path, std::optional<picture_size> size,
                                   std::uint64_t file_bytes);

// The file URI that names a picture in the cache: its absolute path with the characters that
// GLib escapes percent-encoded ("/a b/c.png" gives "file:///a%20b/c.png"), so thumbnails made by
// the desktop's file manager are found too.
[[nodiscard]] std::string thumbnail_uri(std::string_view absolute_path);

// <dir>/large/<32 hexadecimal digits of the URI's MD5>.png
[[nodiscard]] result<std::filesystem::path> thumbnail_file(const std::filesystem::path &dir,
                                                           std::string_view uri);

// What a thumbnail says of its picture; nullopt for anything but a whole PNG that has both the
// URI and the MTime key.
struct thumbnail_keys {
  std::string uri;
  std::int64_t mtime = 0;
  std::optional<std::uint64_t> size; // Thumb::Size, when the maker wrote it
  std::optional<std::string> stamp;  // X-Nuonuo::Stamp: made here
};
[[nodiscard]] std::optional<thumbnail_keys> read_thumbnail_keys(std::string_view png);

// Whether a thumbnail's keys name this very picture as it is now. A thumbnail made by another
// program (no stamp) is judged by the desktop's keys alone.
[[nodiscard]] bool is_fresh(const thumbnail_keys &keys, std::string_view uri, std::int64_t mtime,
                            std::uint64_t size, std::string_view stamp);

// The thumbnail of the open picture: decoded within thumbnail_side, as a PNG with its keys
// (the file's mtime and size as it was opened, its content_stamp).
[[nodiscard]] result<std::string> make_thumbnail(const std::string &path, regular_file &file,
                                                 std::string_view uri);

} // namespace meme::media
