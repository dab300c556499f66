/*
 * Decides which pictures are shown through a thumbnail, and makes, names and checks those
 * thumbnails. The file extension picks one header parser, and the size it finds, or the file's
 * length when it finds none, settles whether a thumbnail is wanted. A thumbnail's name is the MD5
 * of the picture's URI, and its PNG text chunks record the URI, time, size and stamp that
 * make_thumbnail wrote. read_thumbnail_keys gets these back and is_fresh compares them with the
 * picture as it is now, so the writing and reading sides must agree on the key names.
 */
#include "media/thumbnail.hpp"

#include "core/content_stamp.hpp"
#include "core/file_name.hpp"
#include "core/md5.hpp"
#include "media/clipboard_encodings.hpp"
#include "media/png_writer.hpp"

#include <webp/decode.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace meme::media {

namespace {

// A key of our own beside the desktop's: other programs skip keys they do not know.
constexpr const char *stamp_key = "X-Nuonuo::Stamp";

// The caller must have checked that four bytes exist at `at`. The cast to an unsigned byte matters
// where char is signed: 0xff would otherwise widen to all ones and spoil the higher bytes. Bytes
// 00 00 02 01 give 513.
std::uint32_t big_endian_32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

// Goes from the last byte to the first, so the bytes 01 02 with a count of 2 give 0x0201, or 513.
// A count above 4 would push bits out of the result.
std::uint32_t little_endian(std::string_view bytes, std::size_t at, std::size_t count) {
  std::uint32_t value = 0;
  for (std::size_t i = count; i-- > 0;)
    value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

// IHDR has to be the first chunk, which fixes the offsets: 8 bytes of signature, 4 of length, 4 of
// type, then width at 16 and height at 20, ending at byte 24.
std::optional<picture_size> png_size(std::string_view head) {
  if (head.size() < 24 || head.substr(0, 8) != "\x89PNG\r\n\x1a\n" || head.substr(12, 4) != "IHDR")
    return std::nullopt;
  return picture_size{big_endian_32(head, 16), big_endian_32(head, 20)};
}

// Walks the segments up to the frame header, whose height and width follow its precision byte.
std::optional<picture_size> jpeg_size(std::string_view head) {
  auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(head[at]); };
  if (head.size() < 4 || byte(0) != 0xff || byte(1) != 0xd8)
    return std::nullopt;
  std::size_t at = 2;
  while (at + 4 <= head.size()) {
    if (byte(at) != 0xff)
      return std::nullopt;
    const std::uint8_t marker = byte(at + 1);
    if (marker == 0xff) { // fill byte
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) { // no length
      at += 2;
      continue;
    }
    if (marker == 0xd9 || marker == 0xda) // the end, or image data before any frame
      return std::nullopt;
    // The length counts its own two bytes but not the two of the marker. A segment at 2 with
    // length 16 therefore puts the next marker at 2 + 2 + 16 = 20, and a length below 2 cannot be
    // valid.
    const std::size_t length = std::size_t{byte(at + 2)} << 8 | byte(at + 3);
    // The range 0xc0 to 0xcf holds the frame headers except for three codes: 0xc4 (Huffman
    // tables), 0xc8 (reserved) and 0xcc (arithmetic coding conditioning).
    const bool frame =
        marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
    if (frame) {
      // The loop only made sure of 4 bytes; height and width reach up to at + 8.
      if (at + 9 > head.size())
        return std::nullopt;
      return picture_size{std::uint32_t{byte(at + 7)} << 8 | byte(at + 8),
                          std::uint32_t{byte(at + 5)} << 8 | byte(at + 6)};
    }
    if (length < 2)
      return std::nullopt;
    at += 2 + length;
  }
  return std::nullopt;
}

std::optional<picture_size> webp_size(std::string_view head) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(reinterpret_cast<const std::uint8_t *>(head.data()), head.size(),
                      &features) != VP8_STATUS_OK)
    return std::nullopt;
  return picture_size{static_cast<std::uint32_t>(features.width),
                      static_cast<std::uint32_t>(features.height)};
}

std::optional<picture_size> bmp_size(std::string_view head) {
  // 26 bytes reach just past the height field of the longer header, at 22 to 25.
  if (head.size() < 26 || head.substr(0, 2) != "BM")
    return std::nullopt;
  const std::uint32_t header = little_endian(head, 14, 4);
  if (header == 12) // the OS/2 header: 16-bit sides
    return picture_size{little_endian(head, 18, 2), little_endian(head, 20, 2)};
  if (header < 40)
    return std::nullopt;
  const auto width = static_cast<std::int32_t>(little_endian(head, 18, 4));
  const auto height = static_cast<std::int32_t>(little_endian(head, 22, 4)); // < 0: top-down
  // INT32_MIN is refused because its negation below would not fit in an int32_t.
  if (width <= 0 || height == 0 || height == INT32_MIN)
    return std::nullopt;
  return picture_size{static_cast<std::uint32_t>(width),
                      static_cast<std::uint32_t>(height < 0 ? -height : height)};
}

enum class format { none, png, jpeg, webp, bmp };

format format_of(std::string_view path) {
  const std::string extension = path_extension_lower(path);
  if (extension == "png")
    return format::png;
  if (extension == "jpg" || extension == "jpeg" || extension == "jpe" || extension == "jfif")
    return format::jpeg;
  if (extension == "webp")
    return format::webp;
  if (extension == "bmp" || extension == "dib")
    return format::bmp;
  return format::none; // GIF among them: its animation is kept
}

} // namespace

std::optional<picture_size> picture_size_in_header(std::string_view path, std::string_view head) {
  std::optional<picture_size> size;
  switch (format_of(path)) {
  case format::png:
    size = png_size(head);
    break;
  case format::jpeg:
    size = jpeg_size(head);
    // shown turned, as a camera's tag says
    if (size && exif_orientation(head) >= 5)
      size = picture_size{size->height, size->width};
    break;
  case format::webp:
    size = webp_size(head);
    break;
  case format::bmp:
    size = bmp_size(head);
    break;
  case format::none:
    break;
  }
  // A side of zero counts as unknown, so wants_thumbnail falls back to the file's length.
  if (size && (size->width == 0 || size->height == 0))
    return std::nullopt;
  return size;
}

bool has_thumbnail_format(std::string_view path) {
  return format_of(path) != format::none;
}

bool wants_thumbnail(std::string_view path, std::optional<picture_size> size,
                     std::uint64_t file_bytes) {
  if (!has_thumbnail_format(path))
    return false;
  // A 600 x 300 picture is above the limit of 512 by its longer side; one of 512 x 512 is not.
  if (size)
    return std::max(size->width, size->height) > thumbnail_above_side;
  return file_bytes > thumbnail_above_bytes;
}

std::string thumbnail_uri(std::string_view absolute_path) {
  return file_url(absolute_path, "!$&'()*+,:=@");
}

// The digest is taken over the exact text of the URI, so the same path escaped in another way
// would lead to another file name.
result<std::filesystem::path> thumbnail_file(const std::filesystem::path &dir,
                                             std::string_view uri) {
  auto digest = md5_hex(uri);
  if (!digest)
    return fail(digest.error());
  return dir / "large" / (digest.value() + ".png");
}

std::optional<thumbnail_keys> read_thumbnail_keys(std::string_view png) {
  if (png.size() < 8 || png.substr(0, 8) != "\x89PNG\r\n\x1a\n")
    return std::nullopt;
  std::optional<std::string> uri, mtime, size, stamp;
  // Chunks: length, type, data, CRC. The keys come before the image data; the walk goes on to
  // IEND, so a file cut short is no thumbnail.
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t length = big_endian_32(png, at);
    const std::string_view type = png.substr(at + 4, 4);
    // The loop condition guarantees at least 12 bytes from `at`, so the subtraction cannot wrap.
    // The 12 are the length, type and CRC fields around the data.
    if (length > png.size() - at - 12)
      return std::nullopt;
    const std::string_view data = png.substr(at + 8, length);
    if (type == "IEND") {
      // The keys are judged only here, at IEND, when every chunk before it has been seen; a key
      // that came twice keeps its last text.
      if (!uri || !mtime)
        return std::nullopt;
      thumbnail_keys keys;
      keys.uri = *uri;
      keys.stamp = stamp;
      // stoll and stoull throw on text that does not start with a number or is out of range. They
      // also stop quietly at the first other character, so `used` is compared with the full
      // length: "12x" uses 2 of 3 and is refused.
      try {
        std::size_t used = 0;
        keys.mtime = std::stoll(*mtime, &used);
        if (used != mtime->size())
          return std::nullopt;
        if (size) {
          keys.size = std::stoull(*size, &used);
          if (used != size->size())
            return std::nullopt;
        }
      } catch (const std::exception &) {
        return std::nullopt;
      }
      return keys;
    }
    if (type == "tEXt") {
      // A NUL parts the key from its text; a chunk without one is passed over.
      const std::size_t nul = data.find('\0');
      if (nul != std::string_view::npos) {
        const std::string_view key = data.substr(0, nul);
        const std::string text(data.substr(nul + 1));
        if (key == "Thumb::URI")
          uri = text;
        else if (key == "Thumb::MTime")
          mtime = text;
        else if (key == "Thumb::Size")
          size = text;
        else if (key == stamp_key)
          stamp = text;
      }
    }
    at += 12 + length;
  }
  return std::nullopt;
}

// The URI and time must always match. Size and stamp count only if the thumbnail has them, but a
// recorded stamp that differs, even from an empty one, makes it stale.
bool is_fresh(const thumbnail_keys &keys, std::string_view uri, std::int64_t mtime,
              std::uint64_t size, std::string_view stamp) {
  return keys.uri == uri && keys.mtime == mtime && (!keys.size || *keys.size == size) &&
         (!keys.stamp || *keys.stamp == stamp);
}

result<std::string> make_thumbnail(const std::string &path, regular_file &file,
                                   std::string_view uri) {
  const std::string mtime = std::to_string(file.modified());
  const std::string size = std::to_string(file.size());
  const std::string stamp = content_stamp(file);
  auto picture = decode_picture_within(path, file, thumbnail_side);
  if (!picture)
    return fail(picture.error());
  const rgba_image &image = picture.value();
  // png_text_entry holds bare pointers to NUL-terminated text, which a string_view does not
  // promise. This copy and the strings above must live until write_png returns.
  const std::string uri_text(uri);

  // The stamp stays last so that first(3) can leave it out when it is empty; is_fresh then goes by
  // the other keys.
  const png_text_entry keys[] = {{"Thumb::URI", uri_text.c_str()},
                                 {"Thumb::MTime", mtime.c_str()},
                                 {"Thumb::Size", size.c_str()},
                                 {stamp_key, stamp.c_str()}};
  // made while the page waits: speed over the last bytes
  return write_png(image,
                   {.compression_level = 3, .texts = std::span(keys).first(stamp.empty() ? 3 : 4)});
}

} // namespace meme::media
