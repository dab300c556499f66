// import_clipboard through the GTK host, with the clipboard set from outside the process by
// xclip, as another program sets it.
#include "commands/import_pictures.hpp"
#include "host/gtk/clipboard_read.hpp"
#include "host/gtk/gtk_app_handle.hpp"
#include "main_loop.hpp"
#include "media/clipboard_encodings.hpp"
#include "picture_files.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <set>
#include <thread>

using namespace meme;
using namespace meme::testing_support;
namespace fs = std::filesystem;

namespace {

// Imports on a worker thread, as the application does.
result<import_outcome> import_now(const fs::path &folder) {
  // Statics, built in this order at the first call and shared by later ones: the events object
  // takes the queue and the handle takes both, so neither may come after its user.
  static host::ui_queue ui;
  static host::page_events events(ui);
  static host::gtk_app_handle app(events, ui);
  const std::string path = folder.string();
  // std::launch::async is needed: a deferred future does not become ready by being waited on with
  // a timeout, and pump_until would turn for good. The calling thread stays in the loop because
  // the clipboard's answers arrive there while the worker waits for them.
  return pump_until(std::async(std::launch::async, [path] { return import_clipboard(app, path); }));
}

// Another program puts `file`'s bytes on the clipboard as `target` alone and serves them.
void set_clipboard(const std::string &target, const fs::path &file) {
  // xclip leaves a process behind to serve the selection; the redirections keep it from holding
  // the test's output open. Target and path stand between single quotes, so neither may contain
  // one.
  const std::string command =
      "xclip -selection clipboard -t '" + target + "' -i '" + file.string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  // xclip's server takes the selection after xclip itself has returned: wait until it serves it.
  const std::string served = "xclip -selection clipboard -t '" + target +
                             "' -o 2>/dev/null | cmp -s - '" + file.string() + "'";
  // The pipeline's status is that of cmp, zero only when the bytes served equal the file's, so an
  // older selection with other bytes does not pass. 200 sleeps of 20 ms allow about four seconds
  // before the assertion fails.
  for (int attempt = 0; std::system(served.c_str()) != 0; ++attempt) {
    ASSERT_LT(attempt, 200) << "xclip never served " << target;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// A file that cannot be opened reads as an empty string, without an error.
std::string read_all(const fs::path &file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Lists the top level alone, folders included, and throws if the folder is missing. A set, so the
// order in which the file system gives the names does not matter.
std::set<std::string> entries(const fs::path &dir) {
  std::set<std::string> names;
  for (const auto &e : fs::directory_iterator(dir))
    names.insert(e.path().filename().string());
  return names;
}

// A field of /proc/self/status in bytes ("VmHWM", "VmRSS").
std::uint64_t status_bytes(std::string_view field) {
  std::ifstream status("/proc/self/status");
  // A line reads like "VmRSS:   1234 kB". The colon keeps a field from matching a longer name that
  // begins with it; stoull skips the blanks and stops at the unit, and 1234 * 1024 gives 1263616.
  // A field not found gives 0.
  for (std::string line; std::getline(status, line);)
    if (line.rfind(std::string(field) + ":", 0) == 0)
      return std::stoull(line.substr(field.size() + 1)) * 1024;
  return 0;
}

// Measures how far the memory this process holds rises above where it stands now: writing 5 to
// clear_refs sets the peak (VmHWM) back to what is held.
class peak_rise {
public:
  peak_rise() {
    // The temporary stream is closed at the end of this statement, so the peak is reset before the
    // memory held is read as the start.
    std::ofstream("/proc/self/clear_refs") << "5";
    m_start = status_bytes("VmRSS");
  }
  [[nodiscard]] std::uint64_t bytes() const {
    const std::uint64_t peak = status_bytes("VmHWM");
    // Both are unsigned: a peak below the start would wrap round to a huge number, so it counts as
    // no rise.
    return peak > m_start ? peak - m_start : 0;
  }

private:
  std::uint64_t m_start = 0;
};

std::string uri_of(const fs::path &file) {
  // The path must be absolute, or GLib returns null. Characters with a meaning in a URI are
  // escaped: "开心 #1.gif" gets %20 for the blank and %23 for the #. The string returned is the
  // caller's to free, hence the copy.
  gchar *uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
  std::string text = uri;
  g_free(uri);
  return text;
}

class ImportClipboard : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display"; }
  void SetUp() override {
    fs::create_directories(folder);
    fs::create_directories(source);
  }
  // A fresh picture folder for each case of a table.
  fs::path fresh_folder() {
    // gtest builds a new fixture for each test, so the count starts again and the first folder is
    // case-1.
    const fs::path dir = root / ("case-" + std::to_string(++cases));
    fs::create_directories(dir);
    return dir;
  }

  temp_dir root; // one per test: a second would be the same folder
  // The initialisers of both folders read root, so it has to be declared before them.
  fs::path folder = root / "pictures";
  fs::path source = root / "elsewhere";
  int cases = 0;
};

} // namespace

// First in the file: the private X server's clipboard has had no owner yet.
TEST_F(ImportClipboard, AnEmptyClipboardSaysSo) {
  auto kept = import_now(folder);
  ASSERT_FALSE(kept);
  EXPECT_EQ(kept.error().message, "剪贴板是空的");
  EXPECT_TRUE(entries(folder).empty());
}

TEST_F(ImportClipboard, PictureDataIsKeptAsItCameOrAsPng) {
  const media::rgba_image sample = sample_rgba();
  struct data_case {
    std::string target, bytes, extension;
  };
  const data_case cases[] = {
      {"image/png", media::encode_png(sample).value(), ".png"},
      {"image/gif", tiny_gif(), ".gif"},
      {"image/jpeg", jpeg_rgb(sample), ".jpg"},
      {"image/webp", webp_rgba(sample), ".webp"},
      {"image/bmp", bmp24(sample), ".png"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.target);
    const fs::path dir = fresh_folder();
    write_bytes(source / "offered", c.bytes);
    set_clipboard(c.target, source / "offered");
    auto kept = import_now(dir);
    ASSERT_TRUE(kept) << kept.error();
    ASSERT_EQ(kept.value().added.size(), 1u);
    const fs::path added = kept.value().added[0];
    EXPECT_EQ(added.filename().string().rfind("粘贴_", 0), 0u) << added;
    EXPECT_EQ(added.extension().string(), c.extension);
    // False for image/bmp alone: its file is a newly encoded PNG, so the decoded pixels are
    // compared and not the bytes.
    if (c.extension != ".png" || c.target == "image/png")
      EXPECT_EQ(read_all(added), c.bytes); // as it came, a GIF byte for byte
    else
      EXPECT_EQ(media::decode_png(read_all(added)).value().pixels, opaque(sample).pixels);

    // the same again: already there, nothing new
    auto again = import_now(dir);
    ASSERT_TRUE(again) << again.error();
    // The second import succeeds and names the file kept before, so pasting twice leaves one file.
    EXPECT_EQ(again.value().existing, std::vector<std::string>{added.string()});
    EXPECT_EQ(entries(dir).size(), 1u);
  }
}

TEST_F(ImportClipboard, CopiedFilesKeepTheirNames) {
  // A blank, a # and letters beyond ASCII have to survive the way into a URI and back.
  write_bytes(source / "开心 #1.gif", tiny_gif());
  write_bytes(source / "notes.txt", "not a picture");
  write_bytes(source / "cat.png", media::encode_png(sample_rgba()).value());
  const std::string uris = uri_of(source / "开心 #1.gif") + "\r\n" + uri_of(source / "notes.txt") +
                           "\r\n" + uri_of(source / "cat.png") + "\r\n";
  struct file_case {
    std::string target, text;
  };
  // The second form opens with the line "copy" and parts its lines with a plain newline; that
  // first line must not be taken for a file.
  const file_case cases[] = {
      {"text/uri-list", uris},
      {"x-special/gnome-copied-files",
       "copy\n" + uri_of(source / "开心 #1.gif") + "\n" + uri_of(source / "cat.png")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.target);
    const fs::path dir = fresh_folder();
    // The name is held by other content, so the copied cat.png has to become "cat (2).png" and
    // leave this file as it was.
    write_bytes(dir / "cat.png", "another cat");
    write_bytes(source / "list", c.text);
    set_clipboard(c.target, source / "list");
    auto kept = import_now(dir);
    ASSERT_TRUE(kept) << kept.error();
    EXPECT_EQ(kept.value().added, (std::vector<std::string>{(dir / "开心 #1.gif").string(),
                                                            (dir / "cat (2).png").string()}));
    EXPECT_EQ(read_all(dir / "开心 #1.gif"), tiny_gif());
    EXPECT_EQ(read_all(dir / "cat.png"), "another cat");
    // Only this list names notes.txt. A file that is no picture is reported beside those added and
    // does not fail the import.
    if (c.target == "text/uri-list") {
      EXPECT_EQ(kept.value().refused, std::vector<std::string>{"「notes.txt」 不是图片"});
    }
  }
}

TEST_F(ImportClipboard, TextAloneComesBackAsText) {
  write_bytes(source / "text", "开心 cat");
  set_clipboard("UTF8_STRING", source / "text");
  auto kept = import_now(folder);
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_EQ(kept.value().text, "开心 cat");
  EXPECT_TRUE(entries(folder).empty());
}

TEST_F(ImportClipboard, FilesThatAreNoPicturesOrGoneAreNamed) {
  write_bytes(source / "notes.txt", "not a picture");
  write_bytes(source / "list",
              uri_of(source / "notes.txt") + "\r\n" + uri_of(source / "gone.png") + "\r\n");
  set_clipboard("text/uri-list", source / "list");
  auto kept = import_now(folder);
  ASSERT_FALSE(kept);
  // With no picture to add, the import is an error, which gives both reasons in the order of the
  // list.
  EXPECT_EQ(kept.error().message, "「notes.txt」 不是图片；「gone.png」 已不存在");
  EXPECT_TRUE(entries(folder).empty());
}

TEST_F(ImportClipboard, FakePictureDataIsRefused) {
  // Follows each signature with data that is no picture, so a check of the opening bytes alone
  // would let the fakes through.
  const std::string zeros(4096, '\0');
  struct fake_case {
    std::string target, bytes, error;
  };
  const fake_case cases[] = {
      {"image/png", std::string("\x89PNG\r\n\x1a\n", 8) + zeros, "图片无法读取："},
      {"image/gif", "GIF89a" + zeros, "图片无法读取："},
      {"image/jpeg", "\xff\xd8\xff" + zeros, "图片无法读取："},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.target);
    write_bytes(source / "offered", c.bytes);
    set_clipboard(c.target, source / "offered");
    auto kept = import_now(folder);
    ASSERT_FALSE(kept);
    // rfind at position 0 compares only the opening of the message; what follows the colon is left
    // open.
    EXPECT_EQ(kept.error().message.rfind(c.error, 0), 0u) << kept.error();
    EXPECT_TRUE(entries(folder).empty());
  }
}

// GTK's own cost of receiving `target` from the clipboard's owner, the selection dropped unread.
std::uint64_t peak_of_receiving(const std::string &target) {
  // Started before the request, so the buffers in which the selection arrives count.
  const peak_rise rise;
  bool received = false;
  // The answer is delivered through the main loop and written through the pointer to received; the
  // loop below keeps that local alive until then.
  gtk_clipboard_request_contents(
      gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), gdk_atom_intern(target.c_str(), FALSE),
      +[](GtkClipboard *, GtkSelectionData *, gpointer done) { *static_cast<bool *>(done) = true; },
      &received);
  while (!received)
    g_main_context_iteration(nullptr, TRUE);
  return rise.bytes();
}

// Memory measured in this process: an offer over the limit costs no copy beyond the buffers in
// which GTK and Xlib receive it (X tells no size before the transfer ends).
TEST_F(ImportClipboard, AnOversizedOfferIsRefusedWithoutACopy) {
  const std::uint64_t offer = max_pasted_picture_bytes + (std::uint64_t{1} << 20);
  {
    // The block ends this string's life before anything is measured. Eight bytes replace eight
    // below, so the size stays one MiB over the limit.
    std::string bytes(offer, '\0');
    bytes.replace(0, 8, "\x89PNG\r\n\x1a\n");
    write_bytes(source / "huge.png", bytes);
  }
  set_clipboard("image/png", source / "huge.png");
  // Measured by itself first: the import has to receive the same bytes, and this is the share that
  // is not its own.
  const std::uint64_t receiving = peak_of_receiving("image/png");
  const peak_rise rise;
  auto kept = import_now(folder);
  // Read before the checks below can raise the peak.
  const std::uint64_t importing = rise.bytes();
  ASSERT_FALSE(kept);
  EXPECT_EQ(kept.error().message, "图片太大，没有保存");
  EXPECT_TRUE(entries(folder).empty());
  // A whole copy would add the full offer; a quarter leaves room for smaller allocations. Were the
  // offer 40 MiB, the import could rise less than 10 MiB above receiving.
  EXPECT_LT(importing, receiving + offer / 4) << "receiving alone raised the peak by " << receiving
                                              << " bytes, the import by " << importing;
}

// A picture within the limit costs one copy of it beyond receiving it: the one kept.
TEST_F(ImportClipboard, APictureWithinTheLimitIsKeptInOneCopy) {
  media::rgba_image noise{2000, 2000, std::vector<std::uint8_t>(2000 * 2000 * 4)};
  std::uint32_t state = 12345;
  // The state wraps modulo 2^32 and its top eight bits become the byte, as the low bits of such a
  // generator repeat soon. From 12345 the first step gives 87628868, so the first byte is 5. The
  // fixed start makes the same picture on each run.
  for (auto &v : noise.pixels)
    v = static_cast<std::uint8_t>((state = state * 1664525u + 1013904223u) >> 24);
  // The lambda lets only the size out, so the encoded picture is freed before the measurements.
  const std::uint64_t size = [&] {
    const std::string png = media::encode_png(noise).value(); // noise: hardly compressed
    write_bytes(source / "noise.png", png);
    return png.size();
  }();
  // Drops the 16,000,000 bytes of pixels, which would otherwise count as memory held at the start.
  noise = {};
  set_clipboard("image/png", source / "noise.png");
  const std::uint64_t receiving = peak_of_receiving("image/png");
  const peak_rise rise;
  auto kept = import_now(folder);
  const std::uint64_t importing = rise.bytes();
  ASSERT_TRUE(kept) << kept.error();
  ASSERT_EQ(kept.value().added.size(), 1u);
  EXPECT_EQ(fs::file_size(kept.value().added[0]), size);
  // One copy adds about the size, two would add twice that, and the bound lies between: for 16 MB,
  // 24 MB passes and 32 MB does not.
  EXPECT_LT(importing, receiving + size + size / 2)
      << "receiving alone raised the peak by " << receiving << " bytes, the import by " << importing
      << ", the picture has " << size;
}

TEST(FilesOfUriLines, OnlyThisMachinesFilesAreTaken) {
  const std::string here = g_get_host_name();
  // An empty host, localhost in either case and this machine's own name count as local. Other
  // hosts, another scheme and the comment line are passed over. The last line has no line end and
  // must still be read.
  const std::string lines = "file:///tmp/a.png\r\n"
                            "file://localhost/tmp/b.png\r\n"
                            "file://LOCALHOST/tmp/c.png\r\n"
                            "file://" +
                            here +
                            "/tmp/d.png\r\n"
                            "file://elsewhere.example/tmp/e.png\r\n"
                            "file://192.0.2.1/tmp/f.png\r\n"
                            "http://elsewhere.example/g.png\r\n"
                            "# a comment\r\n"
                            "file:///tmp/h%20i.png";
  // The paths come back in the order of the lines and unescaped: %20 has become a blank.
  EXPECT_EQ(host::files_of_uri_lines(lines),
            (std::vector<std::string>{"/tmp/a.png", "/tmp/b.png", "/tmp/c.png", "/tmp/d.png",
                                      "/tmp/h i.png"}));
}
