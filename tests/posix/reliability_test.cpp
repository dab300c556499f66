// What the stores and commands promise when things go wrong around them: racing renames, a
// process killed while it saves, a download cut off again and again, a disk that fills up.
#include "commands/download_update.hpp"
#include "commands/import_pictures.hpp"
#include "commands/rename_with_tags.hpp"
#include "commands/settings.hpp"
#include "commands/tags.hpp"
#include "core/file_io.hpp"
#include "core/os_error.hpp"
#include "core/posix/file_io.hpp"
#include "media/clipboard_encodings.hpp"

#include "fake_app_handle.hpp"
#include "loopback_server.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace meme;
using namespace meme::testing_support;
using namespace std::chrono_literals;

namespace {

// A fresh seed per run, printed so that a failure can be replayed with MEME_TEST_SEED=<seed>.
std::uint64_t test_seed() {
  std::uint64_t seed = std::random_device{}();
  if (const char *fixed = std::getenv("MEME_TEST_SEED"))
    seed = std::strtoull(fixed, nullptr, 10);
  ::testing::Test::RecordProperty("seed", std::to_string(seed));
  std::printf("seed %llu (replay with MEME_TEST_SEED)\n", static_cast<unsigned long long>(seed));
  return seed;
}

std::map<std::string, std::string> files_in(const fs::path &dir) {
  std::map<std::string, std::string> files;
  for (const auto &e : fs::directory_iterator(dir))
    files[e.path().filename().string()] = read_file(e.path());
  return files;
}

// ---------------------------------------------------------------------------------------------
// Racing renames: each round, several threads let go at once, each renaming a different picture
// onto the one tagged name. One wins; the others are refused; no picture is lost.

struct rename_way {
  const char *name;
  // Renames `picture` onto `target`; answers "" or the error text.
  std::string (*rename)(const fs::path &picture, const fs::path &target);
  const char *refusal;
};

const rename_way rename_ways[] = {
    {"rename_with_tags",
     [](const fs::path &picture, const fs::path &target) {
       auto renamed = rename_with_tags(picture.string(), {"同名"});
       if (!renamed)
         return renamed.error().message;
       return renamed.value() == target.string() ? std::string() : "renamed to " + renamed.value();
     },
     "Failed to rename file: File exists (os error 17)"},
    // What rename_no_replace falls back to where RENAME_NOREPLACE is refused.
    {"link fallback",
     [](const fs::path &picture, const fs::path &target) {
       const int err = rename_no_replace_by_link(picture.string(), target.string());
       return err == 0 ? std::string() : os_error_text(err);
     },
     "File exists (os error 17)"},
};

TEST(RacingRenames, OntoOneTaggedNameLeaveEveryPictureOnDisk) {
  constexpr int threads = 8;
  constexpr int rounds = 125; // 1,000 renames
  for (const auto &way : rename_ways) {
    SCOPED_TRACE(way.name);
    temp_dir dir;
    std::map<std::string, std::string> before;
    for (int r = 0; r < rounds; ++r)
      for (int t = 0; t < threads; ++t) {
        const std::string name = "p" + std::to_string(r) + "_taged_t" + std::to_string(t) + ".png";
        const std::string content = "picture " + std::to_string(r) + "/" + std::to_string(t);
        write_file(dir / name, content);
        before[name] = content;
      }

    std::vector<std::string> answers(rounds * threads);
    std::barrier start(threads);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
      pool.emplace_back([&, t] {
        for (int r = 0; r < rounds; ++r) {
          const auto picture =
              dir / ("p" + std::to_string(r) + "_taged_t" + std::to_string(t) + ".png");
          const auto target = dir / ("p" + std::to_string(r) + "_taged_同名.png");
          start.arrive_and_wait(); // all threads of the round rename at the same moment
          answers[r * threads + t] = way.rename(picture, target);
        }
      });
    for (auto &thread : pool)
      thread.join();

    const auto after = files_in(dir.path());
    ASSERT_EQ(after.size(), before.size()); // every picture is still there
    for (int r = 0; r < rounds; ++r) {
      SCOPED_TRACE("round " + std::to_string(r));
      int winner = -1;
      for (int t = 0; t < threads; ++t) {
        const auto &answer = answers[r * threads + t];
        if (answer.empty()) {
          EXPECT_EQ(winner, -1) << "two renames onto one name both succeeded";
          winner = t;
        } else {
          EXPECT_EQ(answer, way.refusal);
        }
      }
      ASSERT_NE(winner, -1);
      for (int t = 0; t < threads; ++t) {
        const std::string old_name =
            "p" + std::to_string(r) + "_taged_t" + std::to_string(t) + ".png";
        const std::string now_name =
            t == winner ? "p" + std::to_string(r) + "_taged_同名.png" : old_name;
        ASSERT_TRUE(after.contains(now_name)) << now_name;
        EXPECT_EQ(after.at(now_name), before.at(old_name)); // its own content, none replaced
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// settings.json and tags.json after a SIGKILL in the middle of saving.

// Where the saving child and the test meet: the save it began last and the last one it finished.
struct save_progress {
  std::atomic<long> started;
  std::atomic<long> finished;
};

// The values of save number `i`, different lengths so that a cut-off file could not pass.
std::string folder_of(long i) {
  return "/home/用户/表情包/" + std::to_string(i) +
         std::string(static_cast<std::size_t>(i % 37), 'x');
}
std::vector<std::string> tags_of(long i) {
  std::vector<std::string> tags{"第" + std::to_string(i) + "次", "开心"};
  for (long k = 0; k < i % 13; ++k)
    tags.push_back("tag " + std::to_string(k));
  return tags;
}

TEST(KilledWhileSaving, SettingsAndTagsAlwaysParseAndHoldAWrittenValue) {
  constexpr long saves_wanted = 2000;
  // In memory where the machine has it: a killed process leaves the same files on any file
  // system, and 2,000 saves that each wait for a disk would take half a minute.
  temp_dir root;
  fs::path base = root.path();
  if (std::error_code ec; fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0)
    base = fs::path("/dev/shm") / root.path().filename();
  const struct remove_at_end {
    fs::path path;
    ~remove_at_end() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  } cleanup{base};
  fake_app_handle app(base / "share" / "com.nuonuo.app");
  std::mt19937_64 rng(test_seed());

  // How long one round of both saves takes here, to aim the kills at it.
  const auto timing = std::chrono::steady_clock::now();
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(save_settings(app, folder_of(0)));
    ASSERT_TRUE(save_tags(app, tags_of(0)));
  }
  const auto save_time = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now() - timing) /
                         10;

  auto *progress = static_cast<save_progress *>(::mmap(
      nullptr, sizeof(save_progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(progress, MAP_FAILED);
  long last = 0;          // the last save a child started
  long settings_held = 0; // the save whose values each file holds
  long tags_held = 0;
  long saves = 0;
  int kills = 0;
  int kills_mid_save = 0; // the others landed between saves or before the first
  const auto began = std::chrono::steady_clock::now();
  // At least 2,000 saves, and kills enough that a hundred land inside one.
  while (saves < saves_wanted || (kills_mid_save < 100 && kills < 2000)) {
    progress->started = last;
    progress->finished = last;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0) << os_error_text(errno);
    if (child == 0) {
      // Saves both files over and over, each save with new values, until it is killed.
      for (long i = last + 1;; ++i) {
        progress->started = i;
        auto settings = save_settings(app, folder_of(i));
        auto tags = settings ? save_tags(app, tags_of(i)) : result<void>{};
        if (!settings || !tags) {
          std::fprintf(stderr, "save %ld: %s\n", i,
                       (settings ? tags.error().message : settings.error().message).c_str());
          ::_exit(3);
        }
        progress->finished = i;
      }
    }
    // Kills it at a random moment of its first few saves. Sleeping, not spinning: on a busy
    // machine a spinning parent loses its core and wakes a hundred saves late.
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % (6 * save_time.count() + 1)));
    ::kill(child, SIGKILL);
    int status = 0;
    const pid_t ended = ::waitpid(child, &status, 0);
    ASSERT_EQ(ended, child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the child ended by itself: " << status;
    ++kills;
    if (progress->started > progress->finished)
      ++kills_mid_save;

    const long started = progress->started;
    const long finished = progress->finished;
    SCOPED_TRACE("killed during save " + std::to_string(started));
    // A file holds the values of the save in progress, or else those it held before it: the
    // last save the child finished, or what the file held when the child started.
    const auto check = [&](long &held, auto value_of, const auto &loaded) {
      const long before = finished > last ? finished : held;
      if (loaded == value_of(started))
        held = started;
      else if (loaded == value_of(before))
        held = before;
      else
        ADD_FAILURE() << "holds none of the values of saves " << before << " and " << started;
    };
    auto folder = load_settings(app);
    ASSERT_TRUE(folder) << folder.error();
    ASSERT_TRUE(folder.value());
    check(settings_held, folder_of, *folder.value());
    auto tags = load_tags(app);
    ASSERT_TRUE(tags) << tags.error();
    check(tags_held, tags_of, tags.value());
    if (::testing::Test::HasFailure())
      break;

    saves += 2 * (started - last); // the killed one counts: it was running
    last = started;
  }
  ::munmap(progress, sizeof(save_progress));
  // A save killed before its rename leaves its temporary file; nothing else may be there.
  std::size_t leftovers = 0;
  for (const auto &[name, content] : files_in(app.data_dir)) {
    if (name == "settings.json" || name == "tags.json")
      continue;
    EXPECT_TRUE(name.starts_with(".settings.json.") || name.starts_with(".tags.json.")) << name;
    ++leftovers;
  }
  std::printf("%ld saves, %d kills (%d in a save), %zu temporary files left, %lld ms\n", saves,
              kills, kills_mid_save, leftovers,
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - began)
                                         .count()));
}

// ---------------------------------------------------------------------------------------------
// A download cut off at random offsets, resumed by the next call each time.

// 1 MiB of bytes that differ from one offset to the next, so any misplaced byte shows.
std::string installer_bytes() {
  std::string bytes(1 << 20, '\0');
  std::uint32_t x = 54321;
  for (auto &b : bytes) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<char>(x >> 24);
  }
  return bytes;
}

// A server of the installer that honours ranges and drops the connection once the stream
// reaches `cut_at` (an offset into the whole file).
class cutting_server {
public:
  explicit cutting_server(const std::string &body) : m_body(body) {
    m_server->Get("/setup.exe", [this](const httplib::Request &req, httplib::Response &res) {
      std::size_t from = 0;
      if (!req.ranges.empty())
        from = static_cast<std::size_t>(req.ranges.front().first);
      ignore_range(req); // answered here, so that the drop lands at an exact offset
      if (from > 0) {
        res.status = 206;
        res.set_header("Content-Range", "bytes " + std::to_string(from) + "-" +
                                            std::to_string(m_body.size() - 1) + "/" +
                                            std::to_string(m_body.size()));
      }
      const std::size_t cut = cut_at;
      res.set_content_provider(
          m_body.size() - from, "application/octet-stream",
          [this, from, cut](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
            const std::size_t at = from + offset;
            if (at >= cut)
              return false; // drops the connection
            const std::size_t n = std::min({length, cut - at, std::size_t{65536}});
            sink.write(m_body.data() + at, n);
            return true;
          });
    });
  }
  [[nodiscard]] std::string url() const { return m_server.url("/setup.exe"); }
  std::atomic<std::size_t> cut_at = SIZE_MAX;

private:
  const std::string &m_body;
  loopback_server m_server;
};

TEST(InterruptedDownload, CompletesByteIdenticalAfterAHundredCuts) {
  temp_dir dir;
  fake_app_handle app(dir / "data");
  const fs::path temp = dir / "data/updates/update_temp.exe";
  const fs::path done = dir / "data/updates/update.exe";
  const std::string body = installer_bytes();
  cutting_server server(body);
  std::mt19937_64 rng(test_seed());

  // Cuts before the first byte and one byte short of the end, and random ones between; a cut
  // drawn twice drops a connection before any new byte arrives.
  std::vector<std::size_t> cuts{0, body.size() - 1};
  while (cuts.size() < 100)
    cuts.push_back(rng() % body.size());
  std::sort(cuts.begin(), cuts.end());

  const download_options options{true, {2000ms, 1000ms}, 100ms};
  for (std::size_t cut : cuts) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    server.cut_at = cut;
    auto outcome = download_update(app, server.url(), options);
    ASSERT_FALSE(outcome);
    EXPECT_TRUE(outcome.error().message.starts_with("Failed to read chunk: ")) << outcome.error();
    ASSERT_EQ(fs::file_size(temp), cut); // every byte that came is kept, nothing more
    EXPECT_FALSE(fs::exists(done));
  }
  server.cut_at = SIZE_MAX;
  auto outcome = download_update(app, server.url(), options);
  ASSERT_TRUE(outcome) << outcome.error();
  const auto got = read_file(done);
  EXPECT_EQ(got.size(), body.size());
  EXPECT_EQ(std::hash<std::string>{}(got), std::hash<std::string>{}(body));
  EXPECT_FALSE(fs::exists(temp));
}

// ---------------------------------------------------------------------------------------------
// A full disk during a save or a download.

enum class full_disk { tmpfs, ext4, file_size_limit };

// A small file system mounted on `where` for the object's life: a tmpfs, or ext4 in a file
// through a loop device. mounted() is false where the machine refuses (not root, a container,
// no mkfs.ext4); error() says why.
class small_disk {
public:
  small_disk(full_disk kind, const fs::path &where, std::size_t bytes) : m_path(where) {
    fs::create_directories(where);
    if (kind == full_disk::tmpfs) {
      const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
      if (::mount("meme-test", where.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0)
        m_mounted = true;
      else
        m_error = "mount: " + os_error_text(errno);
    } else if (kind == full_disk::ext4) {
      if (::geteuid() != 0) {
        m_error = "a loop mount needs root";
        return;
      }
      // The paths are the test's own temporary folder: no quoting needed beyond this.
      const std::string image = where.string() + ".img";
      const std::string commands = "truncate -s " + std::to_string(bytes) + " '" + image +
                                   "' && mkfs.ext4 -q -F -m 0 '" + image +
                                   "' >/dev/null 2>&1 && mount -o loop '" + image + "' '" +
                                   where.string() + "' 2>/dev/null";
      if (std::system(commands.c_str()) == 0)
        m_mounted = true;
      else
        m_error = "mkfs.ext4 or the loop mount failed";
    }
  }
  ~small_disk() {
    if (m_mounted)
      ::umount2(m_path.c_str(), 0); // the loop device goes with its last mount
  }
  small_disk(const small_disk &) = delete;
  small_disk &operator=(const small_disk &) = delete;

  [[nodiscard]] bool mounted() const { return m_mounted; }
  [[nodiscard]] const std::string &error() const { return m_error; }

private:
  fs::path m_path;
  bool m_mounted = false;
  std::string m_error;
};

// Writes `file` until the file system has no room left (or `most` bytes are written).
void fill(const fs::path &file, std::size_t most = SIZE_MAX) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << os_error_text(errno);
  const std::string block(4096, 'f');
  for (std::size_t written = 0; written < most;) {
    const ssize_t n = ::write(fd, block.data(), std::min(block.size(), most - written));
    if (n <= 0)
      break;
    written += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

// Runs `f` with the process's file-size limit at `bytes`: a write past it fails the way a full
// disk does (EFBIG), for root too and without a mount.
template <typename F> void with_file_size_limit(std::size_t bytes, F &&f) {
  rlimit old_limit{};
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  auto *old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old_limit;
  small.rlim_cur = bytes;
  ::setrlimit(RLIMIT_FSIZE, &small);
  f();
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
}

class FullDisk : public ::testing::TestWithParam<full_disk> {
protected:
  void SetUp() override {
    if (GetParam() != full_disk::file_size_limit && !disk.mounted())
      GTEST_SKIP() << "no small file system here (" << disk.error()
                   << "); the file-size limit case covers the same paths";
    fs::create_directories(data_dir);
  }

  // The system's text for the failed write.
  [[nodiscard]] std::string no_room() const {
    return GetParam() == full_disk::file_size_limit ? "File too large (os error 27)"
                                                    : "No space left on device (os error 28)";
  }

  // Runs `f` while the disk is full: no room at all, or no file longer than `room` bytes.
  template <typename F> void while_full(std::size_t room, F &&f) {
    if (GetParam() != full_disk::file_size_limit) {
      fill(filler);
      f();
      fs::remove(filler);
    } else {
      with_file_size_limit(room, f);
    }
  }

  temp_dir root;
  small_disk disk{GetParam(), root / "disk", 16 << 20};
  fs::path data_dir = root / "disk" / "com.nuonuo.app";
  fs::path filler = root / "disk" / "filler";
  fake_app_handle app{data_dir};
};

TEST_P(FullDisk, SaveKeepsThePreviousFileWhole) {
  ASSERT_TRUE(save_settings(app, "/home/用户/旧的文件夹"));
  ASSERT_TRUE(save_tags(app, {"开心", "难过"}));
  const auto before = files_in(data_dir);

  while_full(8, [&] {
    auto settings = save_settings(app, "/home/用户/新的文件夹");
    ASSERT_FALSE(settings);
    EXPECT_EQ(settings.error().message, "Failed to write settings: " + no_room());
    auto tags = save_tags(app, {"新", "标签", "很多很多"});
    ASSERT_FALSE(tags);
    EXPECT_EQ(tags.error().message, "Failed to write tags: " + no_room());
  });
  EXPECT_EQ(files_in(data_dir), before); // whole, and no temporary file left
  EXPECT_EQ(load_settings(app).value(), "/home/用户/旧的文件夹");
  EXPECT_EQ(load_tags(app).value(), (std::vector<std::string>{"开心", "难过"}));

  // With room again, the next save goes through.
  ASSERT_TRUE(save_settings(app, "/home/用户/新的文件夹"));
  EXPECT_EQ(load_settings(app).value(), "/home/用户/新的文件夹");
}

TEST_P(FullDisk, DownloadKeepsThePreviousInstallerAndResumesWithRoom) {
  const std::string body = installer_bytes();
  cutting_server server(body);
  const fs::path updates = data_dir / "updates";
  fs::create_directories(updates);
  write_file(updates / "update.exe", "earlier installer");
  // Leaves room for about half of the installer.
  if (GetParam() != full_disk::file_size_limit) {
    struct statvfs room {};
    ASSERT_EQ(::statvfs(data_dir.c_str(), &room), 0);
    fill(filler, room.f_bavail * room.f_frsize - body.size() / 2);
  }

  const download_options options{true, {2000ms, 1000ms}, 100ms};
  result<void> outcome;
  with_file_size_limit(GetParam() == full_disk::file_size_limit ? body.size() / 2 : RLIM_INFINITY,
                       [&] { outcome = download_update(app, server.url(), options); });
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().message, "Failed to write chunk: " + no_room());
  EXPECT_EQ(read_file(updates / "update.exe"), "earlier installer");
  const auto part = read_file(updates / "update_temp.exe");
  EXPECT_GT(part.size(), 0u);
  EXPECT_LT(part.size(), body.size());
  EXPECT_TRUE(part == body.substr(0, part.size())); // what got written is right

  fs::remove(filler);
  outcome = download_update(app, server.url(), options);
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(std::hash<std::string>{}(read_file(updates / "update.exe")),
            std::hash<std::string>{}(body));
  EXPECT_FALSE(fs::exists(updates / "update_temp.exe"));
}

TEST_P(FullDisk, ImportLeavesNoPartOfThePicture) {
  const fs::path folder = root / "disk" / "pictures";
  fs::create_directories(folder);
  write_file(folder / "kept.png", "a picture already there");
  const auto before = files_in(folder);
  // a real PNG (it must decode to be kept) of more bytes than the full disk takes: noise
  // hardly compresses
  media::rgba_image noise{300, 300, std::vector<std::uint8_t>(300 * 300 * 4)};
  std::mt19937 random(7);
  for (auto &v : noise.pixels)
    v = static_cast<std::uint8_t>(random());
  const std::string png = media::encode_png(noise).value();
  ASSERT_GT(png.size(), 256u * 1024);
  picture_sources sources;
  sources.data.push_back({png, "image/png"});

  result<import_outcome> outcome = fail("not run");
  while_full(4096, [&] { outcome = import_pictures(folder.string(), sources, std::tm{}); });
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().message, GetParam() == full_disk::file_size_limit
                                         ? "保存图片失败：" + no_room()
                                         : std::string("磁盘空间不足，图片没有保存"));
  EXPECT_EQ(files_in(folder), before); // no temporary file either

  ASSERT_TRUE(import_pictures(folder.string(), sources, std::tm{}));
}

std::string disk_name(const ::testing::TestParamInfo<full_disk> &info) {
  switch (info.param) {
  case full_disk::tmpfs:
    return "tmpfs";
  case full_disk::ext4:
    return "ext4";
  case full_disk::file_size_limit:
    break;
  }
  return "FileSizeLimit";
}

INSTANTIATE_TEST_SUITE_P(, FullDisk,
                         ::testing::Values(full_disk::tmpfs, full_disk::ext4,
                                           full_disk::file_size_limit),
                         disk_name);

} // namespace
