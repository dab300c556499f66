#pragma once

// Animated WebP files made at test time with libwebp's own animation encoder and muxer, and the
// frames of a GIF read back with giflib.

#include "media/picture.hpp"
#include "picture_files.hpp"

#include <gif_lib.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace meme::testing_support {

struct animation_frame {
  media::rgba_image image;
  int duration_ms = 100;
};

// Lossless frames of one canvas size, each shown for its duration, looping `loop_count` times.
inline std::string encode_animated_webp(const std::vector<animation_frame> &frames,
                                        int loop_count = 0) {
  const int width = static_cast<int>(frames.at(0).image.width);
  const int height = static_cast<int>(frames.at(0).image.height);
  WebPAnimEncoderOptions options;
  WebPAnimEncoderOptionsInit(&options);
  options.anim_params.loop_count = loop_count;
  // Every frame whole, so the test's frames are the decoder's frames.
  options.minimize_size = 0;
  options.allow_mixed = 0;
  WebPAnimEncoder *encoder = WebPAnimEncoderNew(width, height, &options);
  WebPConfig config;
  WebPConfigInit(&config);
  config.lossless = 1;
  config.exact = 1;
  int timestamp = 0;
  for (const auto &frame : frames) {
    WebPPicture picture;
    WebPPictureInit(&picture);
    picture.use_argb = 1;
    picture.width = width;
    picture.height = height;
    WebPPictureImportRGBA(&picture, frame.image.pixels.data(), width * 4);
    const bool added = WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
    WebPPictureFree(&picture);
    if (!added)
      throw std::runtime_error("WebP animation encoding failed");
    timestamp += frame.duration_ms;
  }
  WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
  WebPData data;
  WebPDataInit(&data);
  if (!WebPAnimEncoderAssemble(encoder, &data))
    throw std::runtime_error("WebP animation assembly failed");
  std::string bytes(reinterpret_cast<const char *>(data.bytes), data.size);
  WebPDataClear(&data);
  WebPAnimEncoderDelete(encoder);
  return bytes;
}

// An animation whose canvas is `width` x `height` but whose `count` frames are one pixel each:
// small on disk, large once decoded.
inline std::string sparse_animated_webp(int width, int height, int count) {
  std::uint8_t *still = nullptr;
  const std::uint8_t pixel[4] = {255, 0, 0, 255};
  const std::size_t still_size = WebPEncodeLosslessRGBA(pixel, 1, 1, 4, &still);
  WebPMux *mux = WebPMuxNew();
  for (int i = 0; i < count; ++i) {
    WebPMuxFrameInfo frame{};
    frame.bitstream = {still, still_size};
    frame.duration = 100;
    frame.id = WEBP_CHUNK_ANMF;
    frame.dispose_method = WEBP_MUX_DISPOSE_NONE;
    frame.blend_method = WEBP_MUX_NO_BLEND;
    WebPMuxPushFrame(mux, &frame, 1);
  }
  WebPMuxSetCanvasSize(mux, width, height);
  WebPMuxAnimParams params{0xffffffff, 0};
  WebPMuxSetAnimationParams(mux, &params);
  WebPData data;
  WebPDataInit(&data);
  if (WebPMuxAssemble(mux, &data) != WEBP_MUX_OK)
    throw std::runtime_error("WebP mux assembly failed");
  std::string bytes(reinterpret_cast<const char *>(data.bytes), data.size);
  WebPDataClear(&data);
  WebPMuxDelete(mux);
  WebPFree(still);
  return bytes;
}

// `count` frames of one pixel on a one-pixel canvas, laid out by hand (libwebp's muxer takes
// long over many frames): small on disk, many frames.
inline std::string many_frame_webp(std::uint32_t count) {
  const auto le = little_endian;
  const auto chunk = riff_chunk;
  std::uint8_t *still = nullptr;
  const std::uint8_t pixel[4] = {255, 0, 0, 255};
  const std::size_t still_size = WebPEncodeLosslessRGBA(pixel, 1, 1, 4, &still);
  const std::string image(reinterpret_cast<const char *>(still) + 12, still_size - 12);
  WebPFree(still);
  const std::string frame = chunk("ANMF", le(0, 3) + le(0, 3) + le(0, 3) + le(0, 3) + le(100, 3) +
                                              std::string(1, '\0') + image);
  std::string body =
      "WEBP" + chunk("VP8X", std::string(1, '\x02') + std::string(3, '\0') + le(0, 3) + le(0, 3)) +
      chunk("ANIM", std::string(4, '\0') + le(0, 2));
  body.reserve(body.size() + frame.size() * count);
  for (std::uint32_t i = 0; i < count; ++i)
    body += frame;
  return "RIFF" + le(body.size(), 4) + body;
}

// A GIF's frames as giflib reads them: each frame's delay in hundredths of a second, its
// transparent index (-1: none) and its pixels as RGBA, transparent ones all zero.
struct gif_frame {
  int delay_cs = 0;
  int disposal = 0;
  media::rgba_image image;
};

struct gif_read {
  int width = 0, height = 0;
  std::vector<gif_frame> frames;
};

inline gif_read read_gif(const std::string &bytes) {
  struct source {
    std::string_view rest;
  } in{bytes};
  auto input = [](GifFileType *gif, GifByteType *into, int length) {
    auto *s = static_cast<source *>(gif->UserData);
    const auto n = std::min<std::size_t>(static_cast<std::size_t>(length), s->rest.size());
    std::copy_n(s->rest.data(), n, into);
    s->rest.remove_prefix(n);
    return static_cast<int>(n);
  };
  int error = 0;
  GifFileType *gif = DGifOpen(&in, input, &error);
  if (!gif)
    throw std::runtime_error("not a GIF");
  if (DGifSlurp(gif) != GIF_OK) {
    DGifCloseFile(gif, &error);
    throw std::runtime_error("GIF decoding failed");
  }
  gif_read out;
  out.width = gif->SWidth;
  out.height = gif->SHeight;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage &saved = gif->SavedImages[i];
    GraphicsControlBlock control{};
    DGifSavedExtensionToGCB(gif, i, &control);
    const ColorMapObject *map =
        saved.ImageDesc.ColorMap ? saved.ImageDesc.ColorMap : gif->SColorMap;
    gif_frame frame;
    frame.delay_cs = control.DelayTime;
    frame.disposal = control.DisposalMode;
    frame.image.width = static_cast<std::uint32_t>(saved.ImageDesc.Width);
    frame.image.height = static_cast<std::uint32_t>(saved.ImageDesc.Height);
    const std::size_t count = std::size_t{frame.image.width} * frame.image.height;
    frame.image.pixels.assign(count * 4, 0);
    for (std::size_t p = 0; p < count; ++p) {
      const int index = saved.RasterBits[p];
      if (index == control.TransparentColor || !map || index >= map->ColorCount)
        continue;
      const GifColorType c = map->Colors[index];
      frame.image.pixels[p * 4] = c.Red;
      frame.image.pixels[p * 4 + 1] = c.Green;
      frame.image.pixels[p * 4 + 2] = c.Blue;
      frame.image.pixels[p * 4 + 3] = 255;
    }
    out.frames.push_back(std::move(frame));
  }
  DGifCloseFile(gif, &error);
  return out;
}

} // namespace meme::testing_support
