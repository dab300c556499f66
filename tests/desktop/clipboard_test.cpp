// copy_image_file through the GTK host, checked from outside the process with xclip.
#include "commands/copy_files.hpp"
#include "commands/copy_image_file.hpp"
#include "host/gtk/gtk_app_handle.hpp"
#include "main_loop.hpp"
#include "media/clipboard_encodings.hpp"
#include "media/picture.hpp"
#include "picture_files.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <future>

using namespace meme;
using namespace meme::testing_support;
using media::rgba_image;

namespace {

// One app for the whole process, made at the first copy and therefore after gtk_init_check. The
// order matters: events is built from ui, and app from both; statics are destroyed in reverse, so
// app goes before what it was built from.
host::gtk_app_handle &host_app() {
  static host::ui_queue ui;
  static host::page_events events(ui);
  static host::gtk_app_handle app(events, ui);
  return app;
}

// Copies on a worker thread, as the application does.
result<void> copy(const std::string &path) {
  return pump_until(
      std::async(std::launch::async, [path] { return copy_image_file(host_app(), path); }));
}

result<void> copy_list(const std::vector<std::string> &paths) {
  return pump_until(
      std::async(std::launch::async, [paths] { return copy_files(host_app(), paths); }));
}

// Another program reading the clipboard.
std::string xclip(const std::string &target) {
  // xclip gets its data from this process, which owns the selection, so GTK's main loop has to
  // turn during the wait; a plain wait on the future would leave xclip without an answer.
  return pump_until(std::async(std::launch::async, [target] {
    // The quotes keep the target one word for the shell; error text is thrown away, so a failed
    // read shows as an empty string.
    std::string command = "xclip -selection clipboard -t '" + target + "' -o 2>/dev/null";
    std::string out;
    if (std::FILE *pipe = ::popen(command.c_str(), "r")) {
      char buffer[4096];
      // Appended by count, since PNG and BMP data contain zero bytes.
      for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
      ::pclose(pipe);
    }
    return out;
  }));
}

std::string bytes_of(const std::vector<std::uint8_t> &pixels) {
  return std::string(pixels.begin(), pixels.end());
}

// The picture copied from `source`: PNG, BMP, then HTML showing the file, in that order.
void expect_clipboard_holds(const rgba_image &want, const std::string &source) {
  const std::string targets = xclip("TARGETS");
  EXPECT_NE(targets.find("image/png"), std::string::npos) << targets;
  EXPECT_NE(targets.find("image/bmp"), std::string::npos) << targets;
  EXPECT_NE(targets.find("text/html"), std::string::npos) << targets;
  // Positions in the list stand for the order of the offer: a program that takes the first format
  // it knows gets the PNG before the BMP.
  EXPECT_LT(targets.find("image/png"), targets.find("image/bmp")) << targets;
  EXPECT_LT(targets.find("image/bmp"), targets.find("text/html")) << targets;
  EXPECT_EQ(xclip("text/html"), media::picture_html(source));

  auto from_png = media::decode_png(xclip("image/png"));
  // A failed assertion leaves this helper only; the calling test goes on with its next row.
  ASSERT_TRUE(from_png) << from_png.error();
  EXPECT_EQ(from_png.value().width, want.width);
  EXPECT_EQ(from_png.value().height, want.height);
  EXPECT_EQ(bytes_of(from_png.value().pixels), bytes_of(want.pixels));

  const std::string bmp = xclip("image/bmp");
  // 14 bytes of file header and 124 of picture header come before the pixels.
  ASSERT_GT(bmp.size(), 14u + 124u);
  // The picture header opens with its own size, low byte first, and 124 fits into that one byte.
  EXPECT_EQ(static_cast<unsigned char>(bmp[14]), 124); // BITMAPV5HEADER
  auto from_bmp = media::decode_bmp(bmp);
  ASSERT_TRUE(from_bmp) << from_bmp.error();
  EXPECT_EQ(bytes_of(from_bmp.value().pixels), bytes_of(want.pixels));
}

class DesktopClipboard : public ::testing::Test {
protected:
  // Asks for a display once, before a test builds the host; gtk_init_check reports a failure where
  // gtk_init would end the process.
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display"; }
  temp_dir dir;
};

} // namespace

TEST_F(DesktopClipboard, PicturesArriveAsPngAndBmpWithTheirPixels) {
  const rgba_image sample = sample_rgba();
  struct picture_case {
    const char *name;
    std::string bytes;
    rgba_image want;
  };
  // Sources without alpha, the 16-bit RGB PNG and the 24-bit BMP, have to arrive fully opaque; the
  // other two keep the alpha of the sample.
  const picture_case cases[] = {
      {"透明 cat.png", media::encode_png(sample).value(), sample},
      {"deep.png", png16_rgb(sample), opaque(sample)},
      {"alpha.WEBP", webp_rgba(sample), sample},
      {"classic.bmp", bmp24(sample), opaque(sample)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    write_bytes(dir / c.name, c.bytes);
    auto copied = copy((dir / c.name).string());
    ASSERT_TRUE(copied) << copied.error();
    expect_clipboard_holds(c.want, (dir / c.name).string());
  }
}

TEST_F(DesktopClipboard, AGreyJpegArrivesOpaqueInGrey) {
  write_bytes(dir / "grey.jpg", jpeg_grey(4, 2, 120));
  ASSERT_TRUE(copy((dir / "grey.jpg").string()));
  auto from_png = media::decode_png(xclip("image/png"));
  ASSERT_TRUE(from_png) << from_png.error();
  ASSERT_EQ(from_png.value().width, 4u);
  ASSERT_EQ(from_png.value().height, 2u);
  // Four bytes to a pixel. JPEG is lossy, so the grey may be off by one, but red, green and blue
  // must stay equal and alpha full.
  for (std::size_t i = 0; i < from_png.value().pixels.size(); i += 4) {
    const auto *px = &from_png.value().pixels[i];
    EXPECT_NEAR(px[0], 120, 1);
    EXPECT_TRUE(px[0] == px[1] && px[1] == px[2]);
    EXPECT_EQ(px[3], 255);
  }
}

TEST_F(DesktopClipboard, AFailedCopyLeavesThePreviousPicture) {
  const rgba_image sample = sample_rgba();
  const std::string png = media::encode_png(sample).value();
  write_bytes(dir / "good.png", png);
  // The end chunk of a PNG takes 12 bytes, so cutting 20 also takes 8 from the chunk before it,
  // while the start still reads as a PNG.
  write_bytes(dir / "truncated.png", png.substr(0, png.size() - 20));
  write_bytes(dir / "really-a-jpeg.png", jpeg_grey(4, 4, 9));
  ASSERT_TRUE(copy((dir / "good.png").string()));

  struct failure_case {
    std::string path, error;
  };
  const failure_case cases[] = {
      {(dir / "truncated.png").string(), "Failed to open image: "},
      {(dir / "really-a-jpeg.png").string(), "Failed to open image: Not a PNG file"},
      {(dir / "deleted.png").string(), "File does not exist"},
      {(dir / "deleted.gif").string(), "File does not exist"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    auto copied = copy(c.path);
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error().message.rfind(c.error, 0), 0u) << copied.error();
    // Read again after each failure, so a copy that cleared the clipboard before failing would
    // show.
    expect_clipboard_holds(sample, (dir / "good.png").string());
  }
}

TEST_F(DesktopClipboard, AGifArrivesAsTheFileWhateverItsName) {
  // Quotes, a percent sign, a hash, spaces and letters outside ASCII are what a path can lose on
  // its way through a URI.
  for (const char *name : {"it's fine.gif", "100% #1 开心 ’quote’.GIF", "plain.gif"}) {
    SCOPED_TRACE(name);
    const std::string path = (dir / name).string();
    write_bytes(path, tiny_gif());
    auto copied = copy(path);
    ASSERT_TRUE(copied) << copied.error();

    const std::string targets = xclip("TARGETS");
    EXPECT_NE(targets.find("text/uri-list"), std::string::npos) << targets;
    EXPECT_NE(targets.find("x-special/gnome-copied-files"), std::string::npos) << targets;
    EXPECT_EQ(targets.find("image/png"), std::string::npos) << targets;

    const std::string uri_list = xclip("text/uri-list");
    // With fewer than two bytes the subtractions below would wrap round.
    ASSERT_GE(uri_list.size(), 2u);
    EXPECT_EQ(uri_list.substr(uri_list.size() - 2), "\r\n");
    const std::string uri = uri_list.substr(0, uri_list.size() - 2);
    EXPECT_EQ(uri.rfind("file:///", 0), 0u) << uri;
    // A bare # would start a fragment and cut the path short.
    EXPECT_EQ(uri.find_first_of(" #"), std::string::npos) << uri;
    for (unsigned char c : uri)
      EXPECT_LT(c, 0x80) << uri; // Chinese names percent-encoded
    // Decoding gives back the exact path only if the percent sign of the name was itself encoded;
    // the result is GLib memory and needs g_free.
    gchar *back = g_filename_from_uri(uri.c_str(), nullptr, nullptr);
    ASSERT_NE(back, nullptr) << uri;
    EXPECT_EQ(std::string(back), path);
    g_free(back);
    EXPECT_EQ(xclip("x-special/gnome-copied-files"), "copy\n" + uri);
    EXPECT_LT(targets.find("x-special/gnome-copied-files"), targets.find("text/html")) << targets;
    EXPECT_EQ(xclip("text/html"), media::picture_html(path));
  }
}

TEST_F(DesktopClipboard, SeveralPicturesArriveAsOneFileListInTheirOrder) {
  const std::vector<std::string> names = {"b 开心.png", "it's #1 100%.gif", "a.webp"};
  std::vector<std::string> paths;
  for (const auto &name : names) {
    paths.push_back((dir / name).string());
    write_bytes(paths.back(),
                name.ends_with(".gif") ? tiny_gif() : media::encode_png(sample_rgba()).value());
  }
  auto copied = copy_list(paths);
  ASSERT_TRUE(copied) << copied.error();

  const std::string targets = xclip("TARGETS");
  EXPECT_NE(targets.find("text/uri-list"), std::string::npos) << targets;
  EXPECT_EQ(targets.find("image/png"), std::string::npos) << targets;
  std::string uri_list, gnome = "copy", html;
  for (const auto &path : paths) {
    gchar *uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    ASSERT_NE(uri, nullptr);
    uri_list += std::string(uri) + "\r\n";
    gnome += "\n" + std::string(uri);
    g_free(uri);
    html += media::picture_html(path);
  }
  EXPECT_EQ(xclip("text/uri-list"), uri_list);
  EXPECT_EQ(xclip("x-special/gnome-copied-files"), gnome);
  EXPECT_EQ(xclip("text/html"), html);

  // a list with a file gone is refused whole, and the clipboard keeps the list it had
  auto refused = copy_list({paths[0], (dir / "gone.png").string()});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message.rfind("gone.png: ", 0), 0u) << refused.error();
  EXPECT_EQ(xclip("text/uri-list"), uri_list);
}
