/*
 * Exercises the file functions on real files in a temporary folder: reading UTF-8 text, replacing
 * a file atomically and writing a private cache file. Besides the content, the tests check
 * permissions, links and the number of entries left in the folder, which shows whether a temporary
 * file was left behind. Failures are matched by their system error text.
 */
#include "core/file_io.hpp"

#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include <sys/resource.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace meme;
using meme::testing_support::read_file;
using meme::testing_support::temp_dir;
using meme::testing_support::write_file;

namespace {

// Counts files and folders alike, without "." and "..", which the iterator skips.
std::size_t entries_in(const fs::path &dir) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(ReadUtf8File, ReadsWholeFilesAndNamesTheFault) {
  temp_dir dir;
  const std::string big(200000, 'x');
  write_file(dir / "big", big);
  // The byte 0xff never occurs in valid UTF-8.
  write_file(dir / "bad", "ok\xff");
  EXPECT_EQ(read_utf8_file(dir / "big").value(), big);
  EXPECT_EQ(read_utf8_file(dir / "bad").error().message, "content is not valid UTF-8");
  EXPECT_EQ(read_utf8_file(dir / "missing").error().message,
            "No such file or directory (os error 2)");
}

TEST(ReplaceFileAtomically, ReplacesContentAndKeepsPermissions) {
  temp_dir dir;
  // Longer than the new content, so that writing over it without cutting it would show as "newuch
  // longer old content".
  write_file(dir / "f.json", "a much longer old content");
  // Mode 0600 is narrower than the usual default for new files, so a replacement that lost the old
  // mode would be noticed.
  fs::permissions(dir / "f.json", fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(replace_file_atomically(dir / "f.json", "new"));
  EXPECT_EQ(read_file(dir / "f.json"), "new");
  EXPECT_EQ(fs::status(dir / "f.json").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(entries_in(dir.path()), 1u);

  // Neither an absent target nor empty content is an error: the file is created.
  ASSERT_TRUE(replace_file_atomically(dir / "fresh.json", ""));
  EXPECT_TRUE(fs::is_regular_file(dir / "fresh.json"));
}

TEST(WritePrivateCacheFile, MakesTheOwnersFoldersAndFileAndReplacesInOneStep) {
  temp_dir dir;
  // The mask belongs to the whole process. With 022 the folder made next gets 0777 less 022, that
  // is 0755, whatever mask the tests were started with.
  const auto old_mask = ::umask(022);
  fs::create_directory(dir / "cache"); // already there: its mode is the user's business
  const fs::path file = dir / "cache" / "thumbnails" / "large" / "a.png";
  ASSERT_TRUE(write_private_cache_file(file, "one"));
  ASSERT_TRUE(write_private_cache_file(file, "two"));
  ::umask(old_mask);
  EXPECT_EQ(read_file(file), "two");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  for (const fs::path &made :
       {dir / "cache" / "thumbnails", dir / "cache" / "thumbnails" / "large"})
    EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all) << made;
  EXPECT_EQ(fs::status(dir / "cache").permissions() & fs::perms::all,
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                fs::perms::others_read | fs::perms::others_exec);
  EXPECT_EQ(entries_in(file.parent_path()), 1u); // no temporary file left

  // A file in a folder's place stops the folders from being made even for root, whom permissions
  // would not stop.
  write_file(dir / "blocked", "a file where a folder would be");
  EXPECT_FALSE(write_private_cache_file(dir / "blocked" / "large" / "a.png", "x"));
}

TEST(ReplaceFileAtomically, WritesThroughALink) {
  temp_dir dir;
  fs::create_directory(dir / "dotfiles");
  write_file(dir / "dotfiles" / "real.json", "old");
  // A relative target is resolved from the link's own folder, not from the working directory.
  fs::create_symlink("dotfiles/real.json", dir / "f.json");
  ASSERT_TRUE(replace_file_atomically(dir / "f.json", "new"));
  // Renaming a new file onto the link's name would replace the link and leave real.json old.
  EXPECT_TRUE(fs::is_symlink(dir / "f.json"));
  EXPECT_EQ(read_file(dir / "dotfiles" / "real.json"), "new");
}

TEST(ReplaceFileAtomically, FullDiskLeavesTheOldFile) {
  // A file-size limit fails the write the way a full disk does, even for root.
  temp_dir dir;
  write_file(dir / "f.json", "old");
  rlimit old_limit{};
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  // By default SIGXFSZ ends the process; ignored, it lets the write fail with error 27 instead.
  auto *old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old_limit;
  // Only the soft limit drops, to 16 bytes against the 100 to be written; the hard limit stays, so
  // the old value can be set again without privileges.
  small.rlim_cur = 16;
  ::setrlimit(RLIMIT_FSIZE, &small);
  auto written = replace_file_atomically(dir / "f.json", std::string(100, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);

  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().message, "File too large (os error 27)");
  EXPECT_EQ(read_file(dir / "f.json"), "old");
  // The failed attempt must also clear away its temporary file, leaving f.json alone.
  EXPECT_EQ(entries_in(dir.path()), 1u);
}

TEST(ReplaceFileAtomically, MissingFolderFails) {
  temp_dir dir;
  // Parent folders are not created here, unlike in write_private_cache_file.
  auto written = replace_file_atomically(dir / "no" / "f.json", "x");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().message, "No such file or directory (os error 2)");
}

} // namespace
