#include "media/clipboard_encodings.hpp"

#include "core/path_style.hpp"
#include "media/png_writer.hpp"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <iterator>

namespace meme::media {

namespace {

void put_u16(std::string &out, std::size_t at, std::uint32_t value) {
  out[at] = static_cast<char>(value & 0xff);
  out[at + 1] = static_cast<char>((value >> 8) & 0xff);
}

void put_u32(std::string &out, std::size_t at, std::uint32_t value) {
  put_u16(out, at, value & 0xffff);
  put_u16(out, at + 2, value >> 16);
}

} // namespace

result<std::string> encode_png(const rgba_image &image) {
  // a paste waits for it: fast compression, one cheap filter
  return write_png(image, {.compression_level = Z_BEST_SPEED, .sub_filter_only = true});
}

std::string encode_bmp_v5(const rgba_image &image) {
  constexpr std::size_t file_header = 14, info_header = 124;
  const std::size_t pixel_bytes = std::size_t{image.width} * image.height * 4;
  std::string out(file_header + info_header + pixel_bytes, '\0');

  out[0] = 'B', out[1] = 'M';
  put_u32(out, 2, static_cast<std::uint32_t>(out.size()));
  put_u32(out, 10, file_header + info_header);

  const std::size_t h = file_header;
  put_u32(out, h, info_header);
  put_u32(out, h + 4, image.width);
  put_u32(out, h + 8, image.height); // positive: rows from the bottom, as CF_DIBV5 expects
  put_u16(out, h + 12, 1);           // planes
  put_u16(out, h + 14, 32);          // bits per pixel
  put_u32(out, h + 16, 3);           // BI_BITFIELDS
  put_u32(out, h + 20, static_cast<std::uint32_t>(pixel_bytes));
  put_u32(out, h + 24, 2835); // 72 dpi
  put_u32(out, h + 28, 2835);
  put_u32(out, h + 40, 0x00ff0000); // red mask
  put_u32(out, h + 44, 0x0000ff00); // green
  put_u32(out, h + 48, 0x000000ff); // blue
  put_u32(out, h + 52, 0xff000000); // alpha
  put_u32(out, h + 56, 0x73524742); // LCS_sRGB
  put_u32(out, h + 108, 4);         // LCS_GM_IMAGES

  char *pixels = out.data() + file_header + info_header;
  const std::size_t row_bytes = std::size_t{image.width} * 4;
  for (std::uint32_t y = 0; y < image.height; ++y) {
    const std::uint8_t *in = image.pixels.data() + std::size_t{image.height - 1 - y} * row_bytes;
    char *row = pixels + std::size_t{y} * row_bytes;
    for (std::uint32_t x = 0; x < image.width; ++x, in += 4, row += 4) {
      row[0] = static_cast<char>(in[2]);
      row[1] = static_cast<char>(in[1]);
      row[2] = static_cast<char>(in[0]);
      row[3] = static_cast<char>(in[3]);
    }
  }
  return out;
}

std::string encode_dib_over_white(const rgba_image &image) {
  constexpr std::size_t info_header = 40;
  const std::size_t row_bytes = (std::size_t{image.width} * 3 + 3) & ~std::size_t{3};
  const std::size_t pixel_bytes = row_bytes * image.height;
  std::string out(info_header + pixel_bytes, '\0');

  put_u32(out, 0, info_header);
  put_u32(out, 4, image.width);
  put_u32(out, 8, image.height); // positive: rows from the bottom
  put_u16(out, 12, 1);           // planes
  put_u16(out, 14, 24);          // bits per pixel, BI_RGB
  put_u32(out, 20, static_cast<std::uint32_t>(pixel_bytes));
  put_u32(out, 24, 2835); // 72 dpi
  put_u32(out, 28, 2835);

  char *pixels = out.data() + info_header;
  const std::size_t in_row_bytes = std::size_t{image.width} * 4;
  for (std::uint32_t y = 0; y < image.height; ++y) {
    const std::uint8_t *in = image.pixels.data() + std::size_t{image.height - 1 - y} * in_row_bytes;
    char *row = pixels + std::size_t{y} * row_bytes;
    for (std::uint32_t x = 0; x < image.width; ++x, in += 4, row += 3) {
      const unsigned alpha = in[3];
      // straight alpha over white, rounded to the nearest value
      const auto over_white = [alpha](unsigned c) {
        return static_cast<char>((c * alpha + 255 * (255 - alpha) + 127) / 255);
      };
      row[0] = over_white(in[2]);
      row[1] = over_white(in[1]);
      row[2] = over_white(in[0]);
    }
  }
  return out;
}

std::string file_url(std::string_view path, std::string_view also_kept) {
  std::string url = "file://";
  std::size_t at = 0;
  const std::size_t root = root_name_length(path);
  if (root >= 2 && is_path_separator(path[0]) && is_path_separator(path[1])) {
    at = 2; // a share: its server is the URL's host
  } else {
    url += '/';
    if (root > 0) {
      url.append(path.substr(0, root)); // the drive, "C:", as it is
      at = root;
    } else if (!path.empty() && is_path_separator(path[0])) {
      at = 1;
    }
  }
  for (; at < path.size(); ++at) {
    const auto c = static_cast<unsigned char>(path[at]);
    if (is_path_separator(path[at])) {
      url += '/';
    } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '.' || c == '_' || c == '~' ||
               (c != 0 && also_kept.find(static_cast<char>(c)) != std::string_view::npos)) {
      url += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      url += escaped;
    }
  }
  return url;
}

std::string picture_html(std::string_view path) {
  std::string html = "<img src=\"";
  for (const char c : file_url(path)) {
    switch (c) {
    case '&':
      html += "&amp;";
      break;
    case '<':
      html += "&lt;";
      break;
    case '>':
      html += "&gt;";
      break;
    case '"':
      html += "&quot;";
      break;
    case '\'':
      html += "&#39;";
      break;
    default:
      html += c;
    }
  }
  html += "\">";
  return html;
}

std::string cf_html(std::string_view fragment) {
  constexpr std::string_view labels[] = {
      "Version:0.9\r\nStartHTML:", "\r\nEndHTML:", "\r\nStartFragment:", "\r\nEndFragment:"};
  constexpr std::string_view before = "<html><body>\r\n<!--StartFragment-->";
  constexpr std::string_view after = "<!--EndFragment-->\r\n</body></html>";
  constexpr std::size_t digits = 10; // each number has ten, so the header's length is fixed
  std::size_t header_size = std::size(labels) * digits + 2; // and the last line's "\r\n"
  for (const auto label : labels)
    header_size += label.size();
  const std::size_t start_fragment = header_size + before.size();
  const std::size_t end_fragment = start_fragment + fragment.size();
  const std::size_t numbers[] = {header_size, end_fragment + after.size(), start_fragment,
                                 end_fragment};
  std::string out;
  out.reserve(numbers[1]);
  for (std::size_t i = 0; i < std::size(labels); ++i) {
    char number[digits + 1];
    std::snprintf(number, sizeof number, "%010zu", numbers[i]);
    out.append(labels[i]).append(number, digits);
  }
  out.append("\r\n").append(before).append(fragment).append(after);
  return out;
}

} // namespace meme::media
