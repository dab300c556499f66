#include "media/picture.hpp"

#include "core/file_name.hpp"
#include "media/bmp.hpp"
#include "media/box_reduction.hpp"
#include "media/picture_stream.hpp"

#include <png.h>
#include <turbojpeg.h>
#include <webp/decode.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

namespace meme::media {

result<void> check_pixel_count(std::uint64_t width, std::uint64_t height) {
  if (width == 0 || height == 0)
    return fail("The image has no pixels");
  if (width * height > max_pixels)
    return fail("The image is too large (" + std::to_string(width) + " x " +
                std::to_string(height) + " pixels)");
  return {};
}

namespace {

result<rgba_image> blank_image(std::uint64_t width, std::uint64_t height) {
  if (auto fits = check_pixel_count(width, height); !fits)
    return fail(std::move(fits).error());
  rgba_image image;
  image.width = static_cast<std::uint32_t>(width);
  image.height = static_cast<std::uint32_t>(height);
  image.pixels.resize(width * height * 4);
  return image;
}

// --- PNG -----------------------------------------------------------------------------------

struct png_reader {
  picture_stream *input = nullptr;
  std::string error;
  rgba_image image;
  std::vector<png_bytep> rows;
  std::vector<std::uint8_t> row;
  std::optional<box_reduction> reduction;
  std::jmp_buf jump;
};

void png_error_handler(png_structp png, png_const_charp message) {
  auto *reader = static_cast<png_reader *>(png_get_error_ptr(png));
  reader->error = message;
  std::longjmp(reader->jump, 1);
}

void png_warning_handler(png_structp, png_const_charp) {}

void png_read_bytes(png_structp png, png_bytep out, png_size_t length) {
  auto *reader = static_cast<png_reader *>(png_get_io_ptr(png));
  if (!reader->input->read(out, length))
    png_error(png, reader->input->error().empty() ? "The file ends before the image data does"
                                                  : reader->input->error().c_str());
}

// Decodes the PNG that `input` holds; with a `max_side`, within it, the rows (or an interlaced
// picture's passes) going one by one into the reduction, so that only a row is held.
result<rgba_image> decode_png_from(picture_stream &input, std::uint32_t max_side) {
  png_byte signature[8] = {};
  if (!input.read(signature, 8) || png_sig_cmp(signature, 0, 8) != 0)
    return fail(input.error().empty() ? std::string("Not a PNG file") : input.error());

  // All state that a libpng error (a longjmp back here) must find intact lives in `reader`,
  // whose address libpng holds; no object with a destructor is created after setjmp.
  png_reader reader;
  reader.input = &input;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, png_error_handler,
                                           png_warning_handler);
  if (png == nullptr)
    return fail("Out of memory");
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(reader.jump) != 0) {
    png_destroy_read_struct(&png, info == nullptr ? nullptr : &info, nullptr);
    return fail(reader.error.empty() ? std::string("Out of memory") : reader.error);
  }
  png_set_read_fn(png, &reader, png_read_bytes);
  png_set_sig_bytes(png, 8);
  png_set_user_limits(png, 1u << 24, 1u << 24);
  png_read_info(png, info);

  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int color = png_get_color_type(png, info);
  if (png_get_bit_depth(png, info) == 16)
    png_set_scale_16(png);
  if (color == PNG_COLOR_TYPE_PALETTE)
    png_set_palette_to_rgb(png);
  if (color == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8)
    png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS))
    png_set_tRNS_to_alpha(png);
  if (color == PNG_COLOR_TYPE_GRAY || color == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER); // no effect when alpha is there already
  const picture_size size =
      max_side == 0 ? picture_size{width, height} : fit_within(width, height, max_side);
  const bool reduced = size != picture_size{width, height};
  const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  // Reduced, an interlaced picture's passes come as the small pictures they are.
  if (!reduced)
    png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != std::size_t{width} * 4)
    png_error(png, "Unsupported PNG pixel layout");
  if (std::uint64_t{width} * height > max_pixels)
    png_error(png, "The image is too large");

  if (!reduced) {
    reader.image.width = width;
    reader.image.height = height;
    reader.image.pixels.resize(std::size_t{width} * height * 4);
    reader.rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
      reader.rows[y] = reader.image.pixels.data() + std::size_t{y} * width * 4;
    png_read_image(png, reader.rows.data());
  } else {
    reader.reduction.emplace(width, height, size);
    reader.row.resize(std::size_t{width} * 4);
    if (!interlaced) {
      for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, reader.row.data(), nullptr);
        reader.reduction->add_row(y, reader.row.data());
      }
    } else {
      for (int pass = 0; pass < PNG_INTERLACE_ADAM7_PASSES; ++pass) {
        const png_uint_32 columns = PNG_PASS_COLS(width, pass);
        const png_uint_32 pass_rows = PNG_PASS_ROWS(height, pass);
        if (columns == 0 || pass_rows == 0)
          continue; // libpng skips an empty pass
        for (png_uint_32 r = 0; r < pass_rows; ++r) {
          png_read_row(png, reader.row.data(), nullptr);
          reader.reduction->add(PNG_ROW_FROM_PASS_ROW(r, pass), reader.row.data(),
                                PNG_PASS_START_COL(pass), 1u << PNG_PASS_COL_SHIFT(pass), columns);
        }
      }
    }
    reader.image = reader.reduction->result();
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return std::move(reader.image);
}

} // namespace

result<rgba_image> decode_png(const std::string &bytes) {
  picture_stream input(bytes);
  return decode_png_from(input, 0);
}

result<rgba_image> decode_png_within(std::string_view bytes, std::uint32_t max_side) {
  picture_stream input(bytes);
  return decode_png_from(input, max_side);
}

// --- JPEG ----------------------------------------------------------------------------------

int exif_orientation(std::string_view jpeg) {
  auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(jpeg[at]); };
  std::size_t at = 2;
  while (at + 4 <= jpeg.size() && byte(at) == 0xff) {
    const std::uint8_t marker = byte(at + 1);
    const std::size_t length = std::size_t{byte(at + 2)} << 8 | byte(at + 3);
    if (marker == 0xda || length < 2 || at + 2 + length > jpeg.size())
      return 1; // image data begins, or a broken segment: no tag
    const std::string_view segment = jpeg.substr(at + 4, length - 2);
    if (marker == 0xe1 && segment.size() >= 14 &&
        segment.substr(0, 6) == std::string_view("Exif\0\0", 6)) {
      const std::string_view tiff = segment.substr(6);
      const bool big = tiff.substr(0, 2) == "MM";
      if (!big && tiff.substr(0, 2) != "II")
        return 1;
      auto u16 = [&](std::size_t i) -> std::uint32_t {
        if (i + 2 > tiff.size())
          return 0;
        const auto a = static_cast<std::uint8_t>(tiff[i]),
                   b = static_cast<std::uint8_t>(tiff[i + 1]);
        return big ? (a << 8 | b) : (b << 8 | a);
      };
      auto u32 = [&](std::size_t i) -> std::uint32_t {
        return big ? (u16(i) << 16 | u16(i + 2)) : (u16(i + 2) << 16 | u16(i));
      };
      const std::size_t ifd = u32(4);
      const std::uint32_t entries = u16(ifd);
      for (std::uint32_t e = 0; e < entries && ifd + 2 + (e + 1) * 12 <= tiff.size(); ++e) {
        const std::size_t entry = ifd + 2 + e * 12;
        if (u16(entry) == 0x0112) {
          const std::uint32_t value = u16(entry + 8);
          return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
        }
      }
      return 1;
    }
    at += 2 + length;
  }
  return 1;
}

namespace {

// Turns a picture as its EXIF orientation says, into the upright picture.
rgba_image apply_orientation(rgba_image image, int orientation) {
  if (orientation <= 1 || orientation > 8)
    return image;
  const std::size_t w = image.width, h = image.height;
  const bool swap = orientation >= 5;
  rgba_image out;
  out.width = static_cast<std::uint32_t>(swap ? h : w);
  out.height = static_cast<std::uint32_t>(swap ? w : h);
  out.pixels.resize(image.pixels.size());
  for (std::size_t oy = 0; oy < out.height; ++oy)
    for (std::size_t ox = 0; ox < out.width; ++ox) {
      std::size_t sx = ox, sy = oy;
      switch (orientation) {
      case 2:
        sx = w - 1 - ox;
        break;
      case 3:
        sx = w - 1 - ox, sy = h - 1 - oy;
        break;
      case 4:
        sy = h - 1 - oy;
        break;
      case 5:
        sx = oy, sy = ox;
        break;
      case 6:
        sx = oy, sy = h - 1 - ox;
        break;
      case 7:
        sx = w - 1 - oy, sy = h - 1 - ox;
        break;
      case 8:
        sx = w - 1 - oy, sy = ox;
        break;
      }
      std::memcpy(&out.pixels[(oy * out.width + ox) * 4], &image.pixels[(sy * w + sx) * 4], 4);
    }
  return out;
}

} // namespace

namespace {

// Decodes at the smallest of the decoder's own scales (1/8 up to 1) whose longer side still
// reaches `max_side`; 0 decodes at full size.
result<rgba_image> decode_jpeg_covering(const std::string &bytes, std::uint32_t max_side) {
  std::unique_ptr<void, int (*)(tjhandle)> tj(tjInitDecompress(), &tjDestroy);
  if (!tj)
    return fail("The JPEG decoder could not be started");
  auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
  const auto size = static_cast<unsigned long>(bytes.size());
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  if (tjDecompressHeader3(tj.get(), data, size, &width, &height, &subsampling, &colorspace) != 0)
    return fail(tjGetErrorStr2(tj.get()));
  // A picture refused in full is refused scaled too: a bomb costs decoding time at any scale.
  if (width <= 0 || height <= 0 || std::uint64_t(width) * std::uint64_t(height) > max_pixels)
    return blank_image(static_cast<std::uint64_t>(std::max(width, 0)),
                       static_cast<std::uint64_t>(std::max(height, 0)));
  int scaled_width = width, scaled_height = height;
  if (max_side != 0) {
    const auto need = static_cast<std::int64_t>(max_side);
    int count = 0;
    const tjscalingfactor *factors = tjGetScalingFactors(&count);
    for (int i = 0; factors != nullptr && i < count; ++i) {
      const tjscalingfactor f = factors[i];
      const int w = TJSCALED(width, f), h = TJSCALED(height, f);
      if (f.num <= f.denom && std::max(w, h) >= need && w < scaled_width)
        scaled_width = w, scaled_height = h;
    }
  }
  auto made = blank_image(static_cast<std::uint64_t>(scaled_width),
                          static_cast<std::uint64_t>(scaled_height));
  if (!made)
    return made;
  rgba_image image = std::move(made).value();
  // Print pictures come as CMYK, which the decoder cannot turn into RGB itself: take the inks
  // and mix them as image programs and the web view do (Adobe's inverted CMYK).
  const bool cmyk = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
  if (tjDecompress2(tj.get(), data, size, image.pixels.data(), scaled_width, 0, scaled_height,
                    cmyk ? TJPF_CMYK : TJPF_RGBA, 0) != 0) {
    // Many real pictures carry harmless faults (stray bytes between markers); a file that ends
    // early is no picture.
    const std::string message = tjGetErrorStr2(tj.get());
    if (tjGetErrorCode(tj.get()) != TJERR_WARNING ||
        message.find("Premature end") != std::string::npos)
      return fail(message);
  }
  if (cmyk) {
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
      std::uint8_t *px = &image.pixels[i];
      const unsigned k = px[3];
      px[0] = static_cast<std::uint8_t>((px[0] * k + 127) / 255);
      px[1] = static_cast<std::uint8_t>((px[1] * k + 127) / 255);
      px[2] = static_cast<std::uint8_t>((px[2] * k + 127) / 255);
      px[3] = 255;
    }
  }
  return apply_orientation(std::move(image), exif_orientation(bytes));
}

} // namespace

result<rgba_image> decode_jpeg(const std::string &bytes) {
  return decode_jpeg_covering(bytes, 0);
}

// --- WebP ----------------------------------------------------------------------------------

namespace {

// With a `max_side`, libwebp scales while it decodes, a few rows at a time, into the output.
result<rgba_image> decode_webp_within(const std::string &bytes, std::uint32_t max_side) {
  auto *data = reinterpret_cast<const std::uint8_t *>(bytes.data());
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config))
    return fail("The WebP decoder could not be started");
  const VP8StatusCode status = WebPGetFeatures(data, bytes.size(), &config.input);
  if (status != VP8_STATUS_OK)
    return fail(status == VP8_STATUS_NOT_ENOUGH_DATA ? "The WebP data is incomplete"
                                                     : "Not a WebP file");
  if (config.input.has_animation)
    return fail("Animated WebP pictures are not supported");
  const auto width = static_cast<std::uint64_t>(std::max(config.input.width, 0));
  const auto height = static_cast<std::uint64_t>(std::max(config.input.height, 0));
  if (width == 0 || height == 0 || width * height > max_pixels)
    return blank_image(width, height); // its refusal
  const picture_size size =
      max_side == 0
          ? picture_size{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)}
          : fit_within(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                       max_side);
  auto made = blank_image(size.width, size.height);
  if (!made)
    return made;
  rgba_image image = std::move(made).value();
  if (size.width != width || size.height != height) {
    config.options.use_scaling = 1;
    config.options.scaled_width = static_cast<int>(size.width);
    config.options.scaled_height = static_cast<int>(size.height);
  }
  config.output.colorspace = MODE_RGBA;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = image.pixels.data();
  config.output.u.RGBA.stride = static_cast<int>(image.width) * 4;
  config.output.u.RGBA.size = image.pixels.size();
  const VP8StatusCode decoded = WebPDecode(data, bytes.size(), &config);
  WebPFreeDecBuffer(&config.output);
  if (decoded != VP8_STATUS_OK)
    return fail("The WebP data could not be decoded");
  return image;
}

} // namespace

result<rgba_image> decode_webp(const std::string &bytes) {
  return decode_webp_within(bytes, 0);
}

// --- dispatch ------------------------------------------------------------------------------

namespace {

using decoder = result<rgba_image> (*)(const std::string &);

decoder decoder_for(const std::string &path) {
  const std::string extension = path_extension_lower(path);
  if (extension == "png")
    return decode_png;
  if (extension == "jpg" || extension == "jpeg" || extension == "jpe" || extension == "jfif")
    return decode_jpeg;
  if (extension == "webp")
    return decode_webp;
  if (extension == "bmp" || extension == "dib")
    return decode_bmp;
  return nullptr;
}

constexpr const char *unknown_format =
    "The image format could not be determined from the file extension";

} // namespace

result<rgba_image> decode_picture(const std::string &path) {
  if (decoder_for(path) == nullptr)
    return fail(unknown_format);
  auto opened = open_regular_file(path);
  if (!opened)
    return fail(opened.error);
  return decode_picture(path, opened.file);
}

picture_size fit_within(std::uint32_t width, std::uint32_t height, std::uint32_t max_side) {
  const std::uint32_t longer = std::max(width, height);
  if (longer <= max_side || longer == 0)
    return {width, height};
  auto side = [&](std::uint32_t v) {
    const std::uint64_t scaled = (std::uint64_t{v} * max_side + longer / 2) / longer;
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(scaled, 1));
  };
  return {side(width), side(height)};
}

rgba_image reduce_picture(const rgba_image &image, picture_size size) {
  const std::uint32_t sw = image.width, sh = image.height;
  if (size.width == 0 || size.height == 0 || size.width > sw || size.height > sh ||
      (size.width == sw && size.height == sh))
    return image;
  box_reduction reduction(sw, sh, size);
  for (std::uint32_t y = 0; y < sh; ++y)
    reduction.add_row(y, &image.pixels[std::size_t{y} * sw * 4]);
  return reduction.result();
}

namespace {

result<rgba_image> decode_bytes_scaled(decoder decode, const std::string &bytes,
                                       std::uint32_t max_side) {
  if (decode == decode_png || decode == decode_bmp) {
    picture_stream input(bytes);
    return decode == decode_png ? decode_png_from(input, max_side)
                                : decode_bmp_from(input, max_side);
  }
  if (decode == decode_webp)
    return decode_webp_within(bytes, max_side);
  auto decoded = decode_jpeg_covering(bytes, max_side);
  if (!decoded)
    return decoded;
  const rgba_image &image = decoded.value();
  const picture_size size = fit_within(image.width, image.height, max_side);
  if (size == picture_size{image.width, image.height})
    return decoded;
  return reduce_picture(image, size);
}

} // namespace

result<rgba_image> decode_picture_within(const std::string &path, regular_file &file,
                                         std::uint32_t max_side) {
  const decoder decode = decoder_for(path);
  if (decode == nullptr)
    return fail(unknown_format);
  if (max_side == 0)
    return fail("A picture cannot be made to fit in no pixels");
  // PNG and BMP are read through a small buffer, a row at a time into the reduction; libwebp
  // and the JPEG decoder scale as they decode, from the file's bytes.
  if (decode == decode_png || decode == decode_bmp) {
    picture_stream input(file);
    return decode == decode_png ? decode_png_from(input, max_side)
                                : decode_bmp_from(input, max_side);
  }
  auto bytes = file.read_all();
  if (!bytes)
    return fail(bytes.error());
  return decode_bytes_scaled(decode, bytes.value(), max_side);
}

result<rgba_image> decode_bytes_within(const std::string &path, const std::string &bytes,
                                       std::uint32_t max_side) {
  const decoder decode = decoder_for(path);
  if (decode == nullptr)
    return fail(unknown_format);
  if (max_side == 0)
    return fail("A picture cannot be made to fit in no pixels");
  return decode_bytes_scaled(decode, bytes, max_side);
}

result<rgba_image> decode_picture_within(const std::string &path, std::uint32_t max_side) {
  if (decoder_for(path) == nullptr)
    return fail(unknown_format);
  auto opened = open_regular_file(path);
  if (!opened)
    return fail(opened.error);
  return decode_picture_within(path, opened.file, max_side);
}

result<rgba_image> decode_picture(const std::string &path, regular_file &file) {
  const decoder decode = decoder_for(path);
  if (decode == nullptr)
    return fail(unknown_format);
  auto bytes = file.read_all();
  if (!bytes)
    return fail(bytes.error());
  return decode(bytes.value());
}

} // namespace meme::media
