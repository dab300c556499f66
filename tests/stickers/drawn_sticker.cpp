#include "drawn_sticker.hpp"

#include "gif_file.hpp"

#include "media/png_writer.hpp"

#include <cairo.h>
#include <pango/pangocairo.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <stdexcept>

namespace meme::testing_support {

namespace {

struct colour {
  double r, g, b;
};

struct surface_deleter {
  void operator()(cairo_surface_t *s) const { cairo_surface_destroy(s); }
};
struct cairo_deleter {
  void operator()(cairo_t *c) const { cairo_destroy(c); }
};

colour random_colour(std::mt19937 &random, double low, double high) {
  std::uniform_real_distribution<double> d(low, high);
  return {d(random), d(random), d(random)};
}

// Soft blobs of colour, then hard-edged shapes and noise: what a photo behind a caption gives.
void paint_photo_ground(cairo_t *cr, double side, std::mt19937 &random) {
  std::uniform_real_distribution<double> at(0, side), radius(side / 6, side / 2), unit(0, 1);
  const colour base = random_colour(random, 0.2, 0.8);
  cairo_set_source_rgb(cr, base.r, base.g, base.b);
  cairo_paint(cr);
  for (int i = 0; i < 8; ++i) {
    const double x = at(random), y = at(random), r = radius(random);
    const colour c = random_colour(random, 0.0, 1.0);
    cairo_pattern_t *p = cairo_pattern_create_radial(x, y, 0, x, y, r);
    cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, 0.9);
    cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
  }
  for (int i = 0; i < 14; ++i) {
    const colour c =
        unit(random) < 0.5 ? random_colour(random, 0.0, 0.3) : random_colour(random, 0.7, 1.0);
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
    cairo_set_line_width(cr, 1 + unit(random) * 6);
    cairo_move_to(cr, at(random), at(random));
    cairo_curve_to(cr, at(random), at(random), at(random), at(random), at(random), at(random));
    cairo_stroke(cr);
  }
}

void add_noise(media::rgba_image &image, std::mt19937 &random, int amount) {
  std::uniform_int_distribution<int> d(-amount, amount);
  for (std::size_t i = 0; i < image.pixels.size(); i += 4)
    for (int c = 0; c < 3; ++c)
      image.pixels[i + c] =
          static_cast<std::uint8_t>(std::clamp(image.pixels[i + c] + d(random), 0, 255));
}

media::rgba_image to_rgba(cairo_surface_t *surface, bool clear) {
  cairo_surface_flush(surface);
  const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char *data = cairo_image_surface_get_data(surface);
  media::rgba_image image{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), {}};
  image.pixels.resize(std::size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const auto pixel = *reinterpret_cast<const std::uint32_t *>(data + y * stride + x * 4);
      std::uint8_t *out = &image.pixels[(std::size_t(y) * w + x) * 4];
      const unsigned alpha = clear ? pixel >> 24 : 255;
      for (int c = 0; c < 3; ++c) {
        const unsigned v = (pixel >> (16 - 8 * c)) & 0xff; // premultiplied where clear
        out[c] = static_cast<std::uint8_t>(alpha == 0 ? 0 : std::min(255u, v * 255 / alpha));
      }
      out[3] = static_cast<std::uint8_t>(alpha);
    }
  return image;
}

std::string jpeg_of(const media::rgba_image &image, int quality) {
  tjhandle tj = tjInitCompress();
  unsigned char *jpeg = nullptr;
  unsigned long size = 0;
  if (tjCompress2(tj, image.pixels.data(), static_cast<int>(image.width), 0,
                  static_cast<int>(image.height), TJPF_RGBA, &jpeg, &size, TJSAMP_420, quality,
                  0) != 0)
    throw std::runtime_error(tjGetErrorStr2(tj));
  std::string out(reinterpret_cast<char *>(jpeg), size);
  tjFree(jpeg);
  tjDestroy(tj);
  return out;
}

} // namespace

const char *style_name(sticker_style style) {
  switch (style) {
  case sticker_style::plain:
    return "plain";
  case sticker_style::colour:
    return "colour";
  case sticker_style::outline_photo:
    return "outline_photo";
  case sticker_style::small_jpeg:
    return "small_jpeg";
  case sticker_style::turned:
    return "turned";
  case sticker_style::gif:
    return "gif";
  case sticker_style::clear_white:
    return "clear_white";
  }
  return "?";
}

media::rgba_image draw_sticker(const sticker &s) {
  const int side = static_cast<int>(s.style == sticker_style::small_jpeg ? 120 : s.side);
  std::mt19937 random(s.seed);
  std::unique_ptr<cairo_surface_t, surface_deleter> surface(cairo_image_surface_create(
      s.style == sticker_style::clear_white ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, side,
      side));
  std::unique_ptr<cairo_t, cairo_deleter> owner(cairo_create(surface.get()));
  cairo_t *cr = owner.get();

  colour ground{1, 1, 1}, ink{0, 0, 0};
  // Pairs that people choose: dark ink on a light ground or light on dark, in colour.
  static constexpr colour pairs[][2] = {
      {{0.98, 0.85, 0.2}, {0.8, 0.1, 0.1}}, {{0.7, 0.9, 0.7}, {0.1, 0.2, 0.6}},
      {{0.15, 0.2, 0.5}, {1.0, 0.9, 0.3}},  {{1.0, 0.75, 0.8}, {0.4, 0.1, 0.4}},
      {{0.85, 0.1, 0.15}, {1.0, 1.0, 1.0}}, {{0.9, 0.95, 1.0}, {0.9, 0.3, 0.0}},
  };
  const auto &pair = pairs[random() % std::size(pairs)];
  switch (s.style) {
  case sticker_style::colour:
  case sticker_style::small_jpeg:
    ground = pair[0], ink = pair[1];
    break;
  case sticker_style::turned:
    ground = {0.95, 0.93, 0.88};
    break;
  case sticker_style::clear_white:
    ground = {0.6, 0.6, 0.6}, ink = {1, 1, 1}; // the ground stays clear: only the figure's mix
    break;
  default:
    break;
  }
  if (s.style == sticker_style::outline_photo) {
    paint_photo_ground(cr, side, random);
  } else {
    if (s.style != sticker_style::clear_white) {
      cairo_set_source_rgb(cr, ground.r, ground.g, ground.b);
      cairo_paint(cr);
    }
    if (s.style != sticker_style::small_jpeg) {
      // A simple figure above the caption, as most stickers have one.
      cairo_set_source_rgb(cr, ink.r * 0.5 + ground.r * 0.5, ink.g * 0.5 + ground.g * 0.5,
                           ink.b * 0.5 + ground.b * 0.5);
      cairo_arc(cr, side / 2.0, side * 0.3, side * 0.16, 0, 2 * M_PI);
      cairo_fill(cr);
    }
  }

  PangoLayout *layout = pango_cairo_create_layout(cr);
  PangoFontDescription *font = pango_font_description_from_string(s.font.c_str());
  pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
  // The caption fills most of the width, at most a third of the height.
  double size = side / 4.0;
  pango_layout_set_text(layout, s.caption.c_str(), -1);
  for (int i = 0; i < 8; ++i) {
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    const double fit = std::min(side * 0.84 / w, side * 0.3 / h);
    if (fit >= 0.98 && fit <= 1.02)
      break;
    size *= fit;
  }
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  double y = side * 0.62;
  if (s.style == sticker_style::outline_photo)
    y = random() % 2 == 0 ? side * 0.04 : side - h - side * 0.04;
  else if (s.style == sticker_style::small_jpeg)
    y = (side - h) / 2.0;
  cairo_save(cr);
  if (s.style == sticker_style::turned) {
    const double degrees = (random() % 2 == 0 ? 1 : -1) * (3.0 + random() % 4);
    cairo_translate(cr, side / 2.0, y + h / 2.0);
    cairo_rotate(cr, degrees * M_PI / 180);
    cairo_translate(cr, -side / 2.0, -(y + h / 2.0));
  }
  cairo_move_to(cr, (side - w) / 2.0, y);
  if (s.style == sticker_style::outline_photo) {
    pango_cairo_layout_path(cr, layout);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, std::max(3.0, size / 11));
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke_preserve(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
  } else {
    cairo_set_source_rgb(cr, ink.r, ink.g, ink.b);
    pango_cairo_show_layout(cr, layout);
  }
  cairo_restore(cr);
  pango_font_description_free(font);
  g_object_unref(layout);

  media::rgba_image image = to_rgba(surface.get(), s.style == sticker_style::clear_white);
  if (s.style == sticker_style::outline_photo)
    add_noise(image, random, 18);
  return image;
}

sticker_file encode_sticker(const sticker &s) {
  const media::rgba_image image = draw_sticker(s);
  if (s.style == sticker_style::small_jpeg)
    return {jpeg_of(image, 30), "jpg"};
  if (s.style == sticker_style::gif) {
    media::rgba_image blank = image;
    std::fill(blank.pixels.begin(), blank.pixels.end(), std::uint8_t{255});
    return {gif_file({&image, &blank}), "gif"};
  }
  auto png = media::write_png(image, {});
  if (!png)
    throw std::runtime_error(png.error().message);
  return {std::move(png).value(), "png"};
}

std::vector<std::string> caption_characters(const std::string &text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t n = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

} // namespace meme::testing_support
