/*
 * Checks the import of a whole folder of pictures on real files in a temporary folder. Most tests
 * fill a source folder, import it into a target folder with a fixed time, then compare the counts
 * and paths in the outcome with what is read back from the target. Chunk size, stop and progress
 * are steered through the options, so a test can end an import at a known point. The remaining
 * tests cover the walk that finds the files, the search for QQ's sticker folders, and the JSON
 * that the command table takes and gives for the import and its undo.
 */
#include "bridge/command_table.hpp"
#include "commands/folder_walk.hpp"
#include "commands/import_folder.hpp"
#include "commands/sticker_folders.hpp"
#include "core/file_identity.hpp"
#include "core/native_path.hpp"
#include "fake_app_handle.hpp"
#include "picture_files.hpp"
#include "temp_dir.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace meme;
using namespace meme::testing_support;
namespace fs = std::filesystem;

namespace {

// A fixed time keeps the runs alike. tm_mon counts from 0, so 11 is December.
std::tm test_time() {
  std::tm t{};
  t.tm_year = 126;
  t.tm_mon = 11;
  t.tm_mday = 18;
  return t;
}

// A 2 x 2 PNG whose pixels, and so whose bytes, differ for each `level`.
std::string png_of(std::uint8_t level) {
  // 16 bytes are 2 x 2 pixels of 4 channels, and alpha gets the level too. Tests call this again
  // to get the expected bytes, so it relies on the encoder giving the same bytes for the same
  // pixels.
  rgba_image image{2, 2, std::vector<std::uint8_t>(16, level)};
  return media::encode_png(image).value();
}

// A file that cannot be opened reads as an empty string, so a missing copy shows up as a
// difference in bytes.
std::string read_all(const fs::path &file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file of the folder by name, with its bytes.
std::map<std::string, std::string> contents(const fs::path &dir) {
  std::map<std::string, std::string> files;
  // Lists the folder's top level without going into subfolders, which fits an import that puts the
  // pictures of a whole tree side by side.
  for (const auto &e : fs::directory_iterator(dir))
    files[path_to_utf8(e.path().filename())] = read_all(e.path());
  return files;
}

// The two folders of an import, made fresh for each test. root has to stay declared before target
// and source, whose initial values are built from its path.
struct folders {
  folders() {
    fs::create_directories(target);
    fs::create_directories(source);
  }
  // The relative name may contain folders that do not exist yet, as in 子/更深/狗.gif; they are made
  // first, since writing a file does not create its parents.
  void put(const std::string &relative, const std::string &bytes) const {
    const fs::path file = source / path_from_utf8(relative);
    fs::create_directories(file.parent_path());
    write_bytes(file, bytes);
  }
  result<folder_import_outcome> run(const folder_import_options &options = {}) const {
    return import_folder(path_to_utf8(target), path_to_utf8(source), test_time(), options);
  }
  temp_dir root;
  fs::path target = root.path() / path_from_utf8("表情包");
  fs::path source = root.path() / path_from_utf8("收藏");
};

// Reduces full paths to a set of file names, so a check does not depend on the order of the walk.
// Equal names would merge here, so the number of files needs its own check where it matters.
std::set<std::string> names_of(const std::vector<std::string> &paths) {
  std::set<std::string> names;
  for (const auto &p : paths)
    names.insert(path_to_utf8(path_from_utf8(p).filename()));
  return names;
}

} // namespace

// One tree holds a file for every count in the outcome but the refused ones. Pictures are told
// apart by their bytes and names matter just for where a copy goes, so a known picture under a new
// name is not copied and a new picture under a taken name is.
TEST(ImportFolder, CopiesTheTreeOnceByBytesKeepingNamesAndNumberingTakenOnes) {
  folders f;
  write_bytes(f.target / path_from_utf8("已有.png"), png_of(1));
  write_bytes(f.target / path_from_utf8("猫.png"), png_of(2)); // a taken name, other bytes
  f.put("已有的另一个名字.png", png_of(1));                    // already in the folder
  f.put("猫.png", png_of(3));
  f.put("子/猫.png", png_of(4)); // the same name from a subfolder
  f.put("子/更深/狗.gif", tiny_gif());
  f.put("子/更深/狗的副本.gif", tiny_gif()); // a copy inside the source itself
  f.put("子/说明.txt", "not a picture");
  f.put("无扩展名", png_of(5)); // a chat program's bare name

  auto done = f.run();
  ASSERT_TRUE(done) << done.error();
  const auto &o = done.value();
  // The seven source files add up: 4 added (two cats, one dog, the bare name), 1 already in the
  // target, 1 repeated within the source and 1 text file skipped.
  EXPECT_EQ(o.added.size(), 4u);
  EXPECT_EQ(o.existing, 1u);
  EXPECT_EQ(o.repeated, 1u);
  EXPECT_EQ(o.skipped, 1u);
  // refused[0] is read just when the check fails, and then there is a first element.
  EXPECT_TRUE(o.refused.empty()) << o.refused[0];
  EXPECT_FALSE(o.stopped);
  EXPECT_FALSE(o.truncated);

  const auto kept = contents(f.target);
  // Two files were there before and four were added.
  ASSERT_EQ(kept.size(), 6u);
  // ASSERT_ macros return from the function without a value, so they cannot be used in a lambda
  // that returns a string. A missing name is reported here and gives an empty string, which lets
  // the later checks run.
  const auto at = [&](const std::string &name) {
    const auto found = kept.find(name);
    EXPECT_NE(found, kept.end()) << name;
    return found == kept.end() ? std::string() : found->second;
  };
  EXPECT_EQ(at("已有.png"), png_of(1));
  EXPECT_EQ(at("猫.png"), png_of(2));
  // of the two new 猫.png, which gets " (2)" and which " (3)" follows the walk: both are there
  std::set<std::string> cats{at("猫 (2).png"), at("猫 (3).png")};
  EXPECT_EQ(cats, (std::set<std::string>{png_of(3), png_of(4)}));
  // Which of the two equal files is met first depends on the walk, so either name will do, but not
  // both.
  EXPECT_EQ(kept.count("狗.gif") + kept.count("狗的副本.gif"), 1u);
  EXPECT_EQ(at("无扩展名.png"), png_of(5));
  // each added copy with the identity of the file made
  ASSERT_EQ(o.identities.size(), o.added.size());
  // The undo hands these identities back with the paths, so they have to match by position.
  for (std::size_t i = 0; i < o.added.size(); ++i)
    EXPECT_EQ(identity_of(o.added[i]), o.identities[i]) << o.added[i];
  // the source is left as it was
  EXPECT_EQ(read_all(f.source / path_from_utf8("猫.png")), png_of(3));
}

// Fourteen files in chunks of three make five chunks. A chunk has room for one pair of twins at
// most, so at least two of the seven pairs are split between chunks and are found only if the
// import remembers earlier chunks.
TEST(ImportFolder, CopiesAcrossChunksAsInOne) {
  folders f;
  for (std::uint8_t i = 0; i < 7; ++i)
    f.put("a/" + std::to_string(i) + ".png", png_of(i));
  for (std::uint8_t i = 0; i < 7; ++i)
    f.put("b/copy" + std::to_string(i) + ".png", png_of(i));
  folder_import_options options;
  options.chunk = 3;
  auto done = f.run(options);
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(done.value().added.size(), 7u);
  EXPECT_EQ(done.value().repeated, 7u);
  // A twin whose first copy was written by this same import counts as repeated, not as existing.
  EXPECT_EQ(done.value().existing, 0u);
  EXPECT_EQ(contents(f.target).size(), 7u);
}

// The two broken files may share a chunk or be split between two, depending on the walk. Either
// way the good one has to arrive and the import as a whole succeeds.
TEST(ImportFolder, RefusedFilesAreNamedOneByOneEvenWhenAWholeChunkFails) {
  folders f;
  f.put("坏.png", "not a png at all");
  // Five bytes end inside the six-byte GIF signature.
  f.put("断.gif", tiny_gif().substr(0, 5));
  f.put("好.png", png_of(9));
  folder_import_options options;
  options.chunk = 2;
  auto done = f.run(options);
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(names_of(done.value().added), std::set<std::string>{"好.png"});
  ASSERT_EQ(done.value().refused.size(), 2u);
  // Joined because the order of the two messages is not fixed.
  std::string refused = done.value().refused[0] + done.value().refused[1];
  EXPECT_NE(refused.find("「坏.png」"), std::string::npos) << refused;
  EXPECT_NE(refused.find("「断.gif」"), std::string::npos) << refused;
}

// A stop is a normal end: the result holds a value with its stopped flag set, and the copies made
// so far stay and are listed.
TEST(ImportFolder, AStopMidwayKeepsWhatWasAddedListedAndWholeAndNothingAfter) {
  folders f;
  for (std::uint8_t i = 0; i < 10; ++i)
    f.put(std::to_string(i) + ".png", png_of(i));
  folder_import_options options;
  options.chunk = 2;
  int asked = 0;
  // asked once by the walk and once after it, then before each chunk: two chunks go through
  options.stopped = [&] { return ++asked > 4; };
  std::vector<duplicates_progress> told;
  options.progress = [&](const duplicates_progress &p) { told.push_back(p); };
  auto done = f.run(options);
  ASSERT_TRUE(done) << done.error();
  const auto &o = done.value();
  EXPECT_TRUE(o.stopped);
  ASSERT_EQ(o.added.size(), 4u);
  // what is in the folder is exactly what the outcome lists, each file whole
  const auto kept = contents(f.target);
  EXPECT_EQ(kept.size(), 4u);
  for (const auto &path : o.added) {
    const std::string name = path_to_utf8(path_from_utf8(path).filename());
    // The target was empty, so no copy was given a number and each name leads back to its source
    // file.
    EXPECT_EQ(kept.at(name), read_all(f.source / path_from_utf8(name)));
  }
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.back().phase, "copy");
  EXPECT_EQ(told.back().total, 10u);
  // The last report must not claim the full count after a stop.
  EXPECT_LT(told.back().done, 10u);
}

// The first question is already answered with a stop. That still gives a value and not an error,
// so a caller has to look at the flag.
TEST(ImportFolder, AStopDuringTheWalkEndsItStoppedWithNothingWritten) {
  folders f;
  f.put("a/1.png", png_of(1));
  folder_import_options options;
  options.stopped = [] { return true; };
  auto done = f.run(options);
  ASSERT_TRUE(done) << done.error();
  EXPECT_TRUE(done.value().stopped);
  EXPECT_TRUE(done.value().added.empty());
  EXPECT_TRUE(contents(f.target).empty());
}

// Importing a folder into itself is an error. A target that lies inside the source is allowed, and
// the walk passes over it.
TEST(ImportFolder, TheFolderItselfIsNeitherSourceNorWalkedInto) {
  folders f;
  write_bytes(f.target / "a.png", png_of(1));
  auto same = import_folder(path_to_utf8(f.target), path_to_utf8(f.target), test_time(), {});
  ASSERT_FALSE(same);
  EXPECT_EQ(same.error().message, "这就是表情包文件夹，请选择另一个文件夹");

  // the pictures folder inside the folder imported: its own pictures are not met again
  fs::create_directories(f.source / "inner");
  write_bytes(f.source / "b.png", png_of(2));
  write_bytes(f.source / "inner" / "a.png", png_of(1));
  auto inner =
      import_folder(path_to_utf8(f.source / "inner"), path_to_utf8(f.source), test_time(), {});
  ASSERT_TRUE(inner) << inner.error();
  EXPECT_EQ(names_of(inner.value().added), std::set<std::string>{"b.png"});
  // Had the walk entered inner, its a.png would have been counted here as existing.
  EXPECT_EQ(inner.value().existing, 0u);
}

// Each case has one bad side, and the two messages tell which of the folders was refused.
TEST(ImportFolder, FailsWhenAFolderIsMissing) {
  folders f;
  struct missing_case {
    fs::path target, source;
    std::string message;
  };
  const missing_case cases[] = {
      {f.root.path() / path_from_utf8("没有"), f.source, "文件夹不存在"},
      {f.target, f.root.path() / path_from_utf8("没有"), "要导入的文件夹不存在"},
      {f.target, path_from_utf8("收藏"),
       "要导入的文件夹不存在"}, // relative: against no folder the user chose
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message);
    auto done = import_folder(path_to_utf8(c.target), path_to_utf8(c.source), test_time(), {});
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().message, c.message);
  }
}

// The tree has one picture at each of four depths, so a limit's effect can be read from the number
// of files. The content is just "x": the walk goes by name and does not open the pictures.
TEST(FolderWalk, StopsAtItsLimitsAndSaysSo) {
  temp_dir root;
  fs::create_directories(root / "1" / "2" / "3");
  write_bytes(root / "a.png", "x");
  write_bytes(root / "1" / "b.png", "x");
  write_bytes(root / "1" / "2" / "c.png", "x");
  write_bytes(root / "1" / "2" / "3" / "d.png", "x");
  write_bytes(root / ".hidden.png", "x");
  struct limit_case {
    const char *name;
    walk_limits limits;
    std::size_t files;
    bool truncated;
  };
  // Limits stand in the order depth, entries, files. Depth 1 reaches a.png and b.png. The root
  // holds three entries, a.png, .hidden.png and the folder 1, so an entry limit of 3 leaves a.png
  // alone.
  const limit_case cases[] = {
      {"none met", {}, 4, false},
      {"depth", {1, max_walk_entries, max_walk_files}, 2, true},
      {"files", {max_walk_depth, max_walk_entries, 3}, 3, true},
      {"entries", {max_walk_depth, 3, max_walk_files}, 1, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    auto found = walk_pictures(root.str(), std::nullopt, {}, c.limits);
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(found.value().files.size(), c.files);
    EXPECT_EQ(found.value().truncated, c.truncated);
  }
  // breadth first: the folder's own files before its subfolders'
  auto all = walk_pictures(root.str(), std::nullopt);
  ASSERT_TRUE(all);
  // With a single picture per level, first and last do not depend on the order in which the system
  // lists a folder.
  EXPECT_EQ(path_from_utf8(all.value().files.front()).filename(), "a.png");
  EXPECT_EQ(path_from_utf8(all.value().files.back()).filename(), "d.png");
}

// Builds three layouts in which a candidate folder exists, under Documents, the config folder and
// a Wine prefix in the home folder, beside two entries that must be passed over without an error.
TEST(StickerFolders, OffersTheCandidatesThatAreThereAndNothingElse) {
  temp_dir root;
  const fs::path documents = root / "Documents";
  const fs::path home = root / "home";
  const fs::path config = home / ".config";
  const fs::path qq =
      documents / "Tencent Files" / "12345" / "nt_qq/nt_data/Emoji/personal_emoji/Ori";
  const fs::path linux_qq = config / "QQ" / "nt_qq_abc" / "nt_data/Emoji/personal_emoji/Ori";
  const fs::path wine_qq = home / ".wine/drive_c/users/me/Documents/Tencent Files/678" /
                           "nt_qq/nt_data/Emoji/personal_emoji/Ori";
  fs::create_directories(qq);
  fs::create_directories(linux_qq);
  fs::create_directories(wine_qq);
  // an account without saved stickers, and a file where a folder is looked for
  fs::create_directories(documents / "Tencent Files" / "999" / "nt_qq");
  write_bytes(documents / "Tencent Files" / "plain file", "x");

  const auto found = find_sticker_folders({documents, home, config});
  std::vector<std::string> paths;
  for (const auto &f : found) {
    EXPECT_EQ(f.name, "QQ");
    paths.push_back(f.path);
  }
  // as this host writes them
  const auto expected = [](fs::path p) { return path_to_utf8(p.make_preferred()); };
  // A vector is compared, so the order counts too: Documents, then config, then Wine. The paths
  // above are written with slashes, which make_preferred turns into the host's separators.
  EXPECT_EQ(paths, (std::vector<std::string>{expected(qq), expected(linux_qq), expected(wine_qq)}));
  // A folder that does not exist and two that are not known give an empty list.
  EXPECT_TRUE(find_sticker_folders({root / "nowhere", std::nullopt, std::nullopt}).empty());
}

// Runs the commands by name with JSON arguments, as a page would, and feeds the import's answer to
// the undo. Both source files have the same bytes, so one is added and the other repeated.
TEST(ImportFolderCommands, TheTableAnswersTheImportAndItsUndoAsThePageReadsThem) {
  folders f;
  f.put("x/一.png", png_of(1));
  f.put("二.png", png_of(1));
  fake_app_handle app;
  const command *import = find_command("import_folder");
  ASSERT_NE(import, nullptr);
  auto reply = import->run(nlohmann::json{{"folderPath", path_to_utf8(f.target)},
                                          {"sourcePath", path_to_utf8(f.source)}},
                           app);
  ASSERT_TRUE(reply) << reply.error();
  const auto answer = nlohmann::json::parse(reply.value());
  ASSERT_EQ(answer["added"].size(), 1u);
  EXPECT_EQ(answer["identities"].size(), 1u);
  EXPECT_EQ(answer["repeated"], 1);
  EXPECT_EQ(answer["existing"], 0);
  EXPECT_EQ(answer["stopped"], false);
  ASSERT_FALSE(app.events.empty());
  EXPECT_EQ(app.events.back().first, import_folder_progress_event);
  // Progress counts the files dealt with, not the copies made: 2 of 2, though one file was
  // written.
  EXPECT_EQ(nlohmann::json::parse(app.events.back().second),
            (nlohmann::json{{"phase", "copy"}, {"done", 2}, {"total", 2}}));

  // a copy written over since is not the file the import made: the undo leaves it
  const std::string copy = answer["added"][0];
  // The new content differs in length as well as in bytes from the imported copy.
  write_bytes(path_from_utf8(copy), png_of(7) + "longer");
  const command *undo = find_command("trash_imported");
  ASSERT_NE(undo, nullptr);
  auto undone = undo->run(
      nlohmann::json{{"filePaths", answer["added"]}, {"identities", answer["identities"]}}, app);
  ASSERT_TRUE(undone) << undone.error();
  const auto outcomes = nlohmann::json::parse(undone.value());
  ASSERT_EQ(outcomes.size(), 1u);
  // The undo as a whole succeeds; a file it leaves alone carries its own error in the list of
  // outcomes.
  EXPECT_EQ(outcomes[0]["error"], "图片已被其他程序改动或移走，没有移到回收站");
  EXPECT_TRUE(fs::exists(path_from_utf8(copy)));

  app.picked_folder = path_to_utf8(f.source);
  auto picked = find_command("pick_import_folder")->run(nlohmann::json::object(), app);
  ASSERT_TRUE(picked);
  EXPECT_EQ(nlohmann::json::parse(picked.value()), path_to_utf8(f.source));
  // The arguments named no folder to start from, so the picker was given none.
  EXPECT_EQ(app.pick_starts.back(), std::nullopt);
}
