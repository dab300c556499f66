#pragma once

#include "core/result.hpp"
#include "media/picture.hpp"

#include <string>
#include <string_view>

namespace meme::media {

// The picture as a PNG file (8-bit RGBA), compressed for speed: it is made while a paste waits.
[[nodiscard]] result<std::string> encode_png(const rgba_image &image);

// The picture as a BMP file with a BITMAPV5HEADER: 32 bits per pixel with an alpha mask, rows
// from the bottom, straight alpha. Past its 14-byte file header it is a CF_DIBV5 bitmap.
[[nodiscard]] std::string encode_bmp_v5(const rgba_image &image);

// The picture over white as a CF_DIB bitmap: a BITMAPINFOHEADER, 24 bits per pixel, rows from
// the bottom padded to 4 bytes. Readers that ignore alpha would show transparent pixels black.
[[nodiscard]] std::string encode_dib_over_white(const rgba_image &image);

// The file URL of an absolute path of this host: every byte but unreserved ASCII letters,
// digits and "-._~" percent-encoded, separators as "/" ("C:\a b.png" gives
// "file:///C:/a%20b.png", "\\server\share\x.png" "file://server/share/x.png"). The ASCII
// characters of `also_kept` are kept as they are too.
[[nodiscard]] std::string file_url(std::string_view path, std::string_view also_kept = {});

// An HTML fragment that shows the picture at `path`: an <img> of its file URL.
[[nodiscard]] std::string picture_html(std::string_view path);

// The Windows clipboard's "HTML Format" of a fragment: the CF_HTML header, whose numbers are
// byte offsets into the whole text, then a document holding the fragment between its markers.
[[nodiscard]] std::string cf_html(std::string_view fragment);

} // namespace meme::media
