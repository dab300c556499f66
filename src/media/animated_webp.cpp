#include "media/animated_webp.hpp"

#include "media/picture.hpp"

#include <gif_lib.h>
#include <webp/demux.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace meme::media {

namespace {

struct anim_decoder_delete {
  void operator()(WebPAnimDecoder *d) const { WebPAnimDecoderDelete(d); }
};

struct demuxer_delete {
  void operator()(WebPDemuxer *d) const { WebPDemuxDelete(d); }
};

struct gif_writer {
  std::string bytes;
};

int append_to_gif(GifFileType *gif, const GifByteType *data, int length) {
  static_cast<gif_writer *>(gif->UserData)
      ->bytes.append(reinterpret_cast<const char *>(data), static_cast<std::size_t>(length));
  return length;
}

struct gif_close {
  void operator()(GifFileType *gif) const { EGifCloseFile(gif, nullptr); }
};

struct color_map_free {
  void operator()(ColorMapObject *map) const { GifFreeMapObject(map); }
};

// How many times a canvas's pixels are held while a frame is written, each as a pixel of RGBA.
constexpr std::uint64_t held_copies = 3;

// What a frame counts as at least: 64 x 64 pixels.
constexpr std::uint64_t least_frame_cost = 64 * 64;

// Below half opacity a pixel is left out: GIF has one transparent colour and no partial alpha.
constexpr std::uint8_t opaque_from = 128;

// One frame's palette (of the colours of its opaque pixels) and its pixels as indices into it;
// `transparent` is the index kept for the transparent pixels, or -1 when there are none.
struct indexed_frame {
  std::unique_ptr<ColorMapObject, color_map_free> palette;
  std::vector<GifByteType> indices;
  int transparent = -1;
};

result<indexed_frame> index_frame(const std::uint8_t *rgba, std::size_t pixel_count) {
  std::vector<GifByteType> red(pixel_count), green(pixel_count), blue(pixel_count);
  bool any_transparent = false;
  // Transparent pixels take the colour of an opaque one, so they cost the palette nothing.
  std::array<std::uint8_t, 3> filler{};
  for (std::size_t i = 0; i < pixel_count; ++i)
    if (rgba[i * 4 + 3] >= opaque_from) {
      filler = {rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2]};
      break;
    }
  for (std::size_t i = 0; i < pixel_count; ++i) {
    const std::uint8_t *p = rgba + i * 4;
    const bool opaque = p[3] >= opaque_from;
    any_transparent = any_transparent || !opaque;
    red[i] = opaque ? p[0] : filler[0];
    green[i] = opaque ? p[1] : filler[1];
    blue[i] = opaque ? p[2] : filler[2];
  }
  std::array<GifColorType, 256> colors{};
  int color_count = any_transparent ? 255 : 256;
  indexed_frame frame;
  frame.indices.resize(pixel_count);
  if (GifQuantizeBuffer(1, static_cast<unsigned>(pixel_count), &color_count, red.data(),
                        green.data(), blue.data(), frame.indices.data(), colors.data()) != GIF_OK)
    return fail("The frame's colours could not be reduced");
  int used = color_count;
  if (any_transparent) {
    frame.transparent = used++;
    for (std::size_t i = 0; i < pixel_count; ++i)
      if (rgba[i * 4 + 3] < opaque_from)
        frame.indices[i] = static_cast<GifByteType>(frame.transparent);
  }
  // A colour table holds a power of two colours, at least two.
  int table = 2;
  while (table < used)
    table *= 2;
  frame.palette.reset(GifMakeMapObject(table, colors.data()));
  if (!frame.palette)
    return fail("Out of memory for the GIF palette");
  return frame;
}

failure gif_failed(int code) {
  const char *text = GifErrorString(code);
  return fail(std::string("The GIF could not be written: ") + (text ? text : "unknown error"));
}

result<void> put_loop_count(GifFileType *gif, int loop_count) {
  static constexpr char netscape[] = "NETSCAPE2.0";
  const std::array<GifByteType, 3> loop{1, static_cast<GifByteType>(loop_count & 0xff),
                                        static_cast<GifByteType>(loop_count >> 8 & 0xff)};
  if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
      EGifPutExtensionBlock(gif, 11, netscape) != GIF_OK ||
      EGifPutExtensionBlock(gif, static_cast<int>(loop.size()), loop.data()) != GIF_OK ||
      EGifPutExtensionTrailer(gif) != GIF_OK)
    return gif_failed(gif->Error);
  return {};
}

result<void> put_frame(GifFileType *gif, const indexed_frame &frame, int width, int height,
                       int delay_ms) {
  GraphicsControlBlock control{};
  // Each frame is the whole canvas: the one before is cleared, so its transparency shows.
  control.DisposalMode = DISPOSE_BACKGROUND;
  control.UserInputFlag = false;
  control.DelayTime = std::clamp((delay_ms + 5) / 10, 0, 0xffff);
  control.TransparentColor = frame.transparent < 0 ? NO_TRANSPARENT_COLOR : frame.transparent;
  std::array<GifByteType, 4> extension{};
  EGifGCBToExtension(&control, extension.data());
  if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extension.size()),
                       extension.data()) != GIF_OK ||
      EGifPutImageDesc(gif, 0, 0, width, height, false, frame.palette.get()) != GIF_OK)
    return gif_failed(gif->Error);
  for (int y = 0; y < height; ++y) {
    auto *row = const_cast<GifByteType *>(frame.indices.data()) +
                static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    if (EGifPutLine(gif, row, width) != GIF_OK)
      return gif_failed(gif->Error);
  }
  return {};
}

// The canvas and the frame count, checked against the pixel rule before anything is decoded:
// the animation decoder allocates its canvases as soon as it is made.
result<void> check_animation_size(const WebPData &data) {
  std::unique_ptr<WebPDemuxer, demuxer_delete> demuxer(WebPDemux(&data));
  if (!demuxer)
    return fail("Not an animated WebP file");
  const std::uint64_t width = WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_WIDTH);
  const std::uint64_t height = WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_HEIGHT);
  const std::uint64_t frames = WebPDemuxGetI(demuxer.get(), WEBP_FF_FRAME_COUNT);
  if (auto fits = check_pixel_count(width, height); !fits)
    return fits;
  // A frame is held three times over (the decoder's canvas and the one before, our indexed
  // copy): the canvas counts so, and the memory stays within a still picture's.
  if (width * height * held_copies > max_pixels)
    return fail("The animation is too large (" + std::to_string(width) + " x " +
                std::to_string(height) + " pixels)");
  if (frames == 0)
    return fail("The animated WebP has no frames");
  // Every frame is decoded and written whole: the frames together are held to one picture's rule,
  // each counted at least as a GIF frame's own headers and palette weigh, so that a million
  // frames of one pixel are refused too.
  const std::uint64_t frame_cost = std::max<std::uint64_t>(width * height, least_frame_cost);
  if (frame_cost * frames > max_pixels)
    return fail("The animation is too large (" + std::to_string(frames) + " frames of " +
                std::to_string(width) + " x " + std::to_string(height) + " pixels)");
  return {};
}

} // namespace

bool is_animated_webp(std::string_view head) {
  return head.size() >= animated_webp_head_bytes && head.substr(0, 4) == "RIFF" &&
         head.substr(8, 4) == "WEBP" && head.substr(12, 4) == "VP8X" &&
         (static_cast<std::uint8_t>(head[20]) & 0x02) != 0;
}

result<std::string> animated_webp_to_gif(std::string_view webp) {
  const WebPData data{reinterpret_cast<const std::uint8_t *>(webp.data()), webp.size()};
  if (auto fits = check_animation_size(data); !fits)
    return fail(std::move(fits).error());
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options))
    return fail("The WebP decoder could not be started");
  options.color_mode = MODE_RGBA;
  options.use_threads = 0;
  std::unique_ptr<WebPAnimDecoder, anim_decoder_delete> decoder(WebPAnimDecoderNew(&data, &options));
  if (!decoder)
    return fail("Not an animated WebP file");
  WebPAnimInfo info{};
  if (!WebPAnimDecoderGetInfo(decoder.get(), &info))
    return fail("Not an animated WebP file");
  const std::uint64_t width = info.canvas_width, height = info.canvas_height;

  gif_writer out;
  int error = 0;
  std::unique_ptr<GifFileType, gif_close> gif(EGifOpen(&out, append_to_gif, &error));
  if (!gif)
    return gif_failed(error);
  EGifSetGifVersion(gif.get(), true);
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  if (EGifPutScreenDesc(gif.get(), w, h, 8, 0, nullptr) != GIF_OK)
    return gif_failed(gif->Error);
  if (auto put = put_loop_count(gif.get(), static_cast<int>(std::min(info.loop_count, 0xffffu)));
      !put)
    return fail(std::move(put).error());

  int previous_end = 0;
  while (WebPAnimDecoderHasMoreFrames(decoder.get())) {
    std::uint8_t *pixels = nullptr;
    int end = 0;
    if (!WebPAnimDecoderGetNext(decoder.get(), &pixels, &end))
      return fail("The WebP data could not be decoded");
    auto frame = index_frame(pixels, static_cast<std::size_t>(width * height));
    if (!frame)
      return fail(std::move(frame).error());
    if (auto put = put_frame(gif.get(), frame.value(), w, h, end - previous_end); !put)
      return fail(std::move(put).error());
    previous_end = end;
  }
  GifFileType *closing = gif.release();
  if (EGifCloseFile(closing, &error) != GIF_OK)
    return gif_failed(error);
  return std::move(out.bytes);
}

} // namespace meme::media
