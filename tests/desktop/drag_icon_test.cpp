// The icon of a drag out of the window, made by the picture readers: bounded for a huge picture,
// never waiting on a named pipe under a picture's name.

#include "host/gtk/file_drag.hpp"
#include "host/gtk/glib_support.hpp"
#include "media/clipboard_encodings.hpp"
#include "picture_files.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

using namespace meme;
using namespace meme::testing_support;

namespace {

std::uint64_t status_kb(const char *field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field, 0) == 0)
      return std::stoull(line.substr(line.find(':') + 1));
  return 0;
}

struct icon_made {
  host::g_ptr<GdkPixbuf> icon;
  bool waited = false;           // still reading after 20 s: freed by opening the pipe's other end
  std::uint64_t peak_growth = 0; // bytes, where the kernel resets the peak
};

icon_made make_icon(const std::string &path) {
  {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
  }
  const std::uint64_t before = status_kb("VmRSS:");
  std::packaged_task<GdkPixbuf *()> task([&] { return host::new_drag_icon(path); });
  auto done = task.get_future();
  std::thread reader(std::move(task));
  icon_made made;
  if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    made.waited = true;
    const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0)
      ::close(writer);
  }
  reader.join();
  made.icon.reset(done.get());
  const std::uint64_t peak = status_kb("VmHWM:");
  made.peak_growth = (peak > before ? peak - before : 0) * 1024;
  return made;
}

} // namespace

TEST(DragIcon, MadeByThePictureReadersWithinItsSize) {
  temp_dir dir;
  write_bytes(dir / "sticker.png", media::encode_png(sample_rgba()).value());
  write_bytes(dir / "wide.png",
              png_form(rgba_image{300, 200, std::vector<std::uint8_t>(300 * 200 * 4, 200)},
                       PNG_COLOR_TYPE_RGB_ALPHA, 8, false));
  write_big_grey_png(dir / "huge.png", 10'240, 10'240); // 105 megapixels, 419 MB decoded
  ASSERT_EQ(::mkfifo((dir / "pipe.png").c_str(), 0644), 0);
  write_bytes(dir / "dance.gif", tiny_gif());
  std::string wide_gif = tiny_gif(); // a screen of 4000 x 4000 claimed
  wide_gif[6] = wide_gif[8] = static_cast<char>(4000 & 0xff);
  wide_gif[7] = wide_gif[9] = static_cast<char>(4000 >> 8);
  write_bytes(dir / "wide.gif", wide_gif);
  ASSERT_EQ(::mkfifo((dir / "pipe.gif").c_str(), 0644), 0);
  write_bytes(dir / "note.png", "not a picture");
  struct icon_case {
    const char *name;
    int width, height; // 0: no icon
  };
  const icon_case cases[] = {
      {"sticker.png", 3, 2}, {"wide.png", 96, 64}, {"huge.png", 96, 96}, {"pipe.png", 0, 0},
      {"note.png", 0, 0},    {"dance.gif", 1, 1},  {"wide.gif", 0, 0},   {"pipe.gif", 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const icon_made made = make_icon((dir / c.name).string());
    EXPECT_FALSE(made.waited);
    ASSERT_EQ(made.icon != nullptr, c.width != 0);
    // One row and the icon's sums; the huge picture decoded would be 419 MB.
    EXPECT_LT(made.peak_growth, std::uint64_t{32} << 20) << made.peak_growth << " bytes";
    if (!made.icon)
      continue;
    EXPECT_EQ(gdk_pixbuf_get_width(made.icon.get()), c.width);
    EXPECT_EQ(gdk_pixbuf_get_height(made.icon.get()), c.height);
  }
}
