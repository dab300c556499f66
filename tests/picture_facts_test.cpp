/*
 * Exercises the facts kept about a folder's pictures: their text file, the index in memory, and
 * the import and the grid that draw on it. The tests change real files in a temporary folder and
 * pass the notices to folder_change_batches by hand, so each test decides which changes the index
 * hears of. The index answers by size only while a watch lives and a refresh has run, hence the
 * wait_idle calls before such checks. Single facts are looked up by name together with the file's
 * present identity, so a rewritten file does not inherit what was read in its old content.
 */
#include "commands/folder_changes.hpp"
#include "commands/folder_facts.hpp"
#include "commands/import_pictures.hpp"
#include "core/file_name.hpp"
#include "core/path_style.hpp"
#include "facts/facts_file.hpp"
#include "facts/facts_index.hpp"
#include "media/clipboard_encodings.hpp"
#include "web/asset_path.hpp"
#include "picture_files.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace meme;
using namespace meme::testing_support;
namespace fs = std::filesystem;

namespace {

// The identity is made up from the size: 10 gives 1010 as its second value, so facts of different
// sizes never share one. The last value needs 64 bits, which a narrower store would not bring
// back.
picture_facts facts_named(std::string name, std::uint64_t size) {
  picture_facts f;
  f.name = std::move(name);
  f.identity = {7, 1000 + size, size, 1'700'000'000'123'456'789};
  return f;
}

// The pointers lead into `facts` itself, so it must outlive them and not grow meanwhile.
std::vector<const picture_facts *> pointers(const std::vector<picture_facts> &facts) {
  std::vector<const picture_facts *> out;
  for (const auto &f : facts)
    out.push_back(&f);
  return out;
}

// Sorted, so that the checks do not depend on the order in which the index lists its paths.
std::vector<std::string> names_of(const std::vector<std::string> &paths) {
  std::vector<std::string> names;
  for (const auto &p : paths)
    names.emplace_back(last_component(p));
  std::sort(names.begin(), names.end());
  return names;
}

// An index of `dir` kept in memory, watched by batches of its own, up to date.
struct watched_index {
  // The batches are given only the folder's path, and meet the index through it. The index is
  // declared first, so it is built before the batches and destroyed after them.
  explicit watched_index(const temp_dir &dir)
      : index(open_folder_facts(dir.str(), std::nullopt)),
        batches(std::make_unique<folder_change_batches>(dir.str())) {
    index->wait_idle();
  }
  std::shared_ptr<picture_facts_index> index;
  // Held by pointer so that a test can end the watch with reset while the index lives on.
  std::unique_ptr<folder_change_batches> batches;
};

} // namespace

TEST(FactsFile, KeepsEveryFactAndNameAsItWas) {
  temp_dir dir;
  // The second name holds a tab, a newline and a backslash, which must not break the line the
  // facts are stored on.
  std::vector<picture_facts> facts = {facts_named("开心_taged_猫.png", 10),
                                      facts_named("tab\there\nand\\slash.jpg", 20),
                                      facts_named("plain.gif", 30)};
  facts[0].width = 240;
  facts[0].height = 180;
  facts[0].hashed = true;
  facts[0].look_hash = 0x0123456789abcdefULL;
  facts[0].words = "我太难了";
  facts[1].hashed = true; // of one shade: no hash
  facts[1].words = "";    // read, no words
  ASSERT_TRUE(write_facts_file(dir / "facts.txt", "/pics/我的", pointers(facts)));

  const auto read = read_facts_file(dir / "facts.txt", "/pics/我的");
  ASSERT_EQ(read.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(read[i].name, facts[i].name);
    EXPECT_EQ(read[i].identity, facts[i].identity);
    EXPECT_EQ(read[i].width, facts[i].width);
    EXPECT_EQ(read[i].height, facts[i].height);
    EXPECT_EQ(read[i].hashed, facts[i].hashed);
    EXPECT_EQ(read[i].look_hash, facts[i].look_hash);
    // words is optional, so this also tells facts[1], read and found empty, from facts[2], never
    // read.
    EXPECT_EQ(read[i].words, facts[i].words);
  }
}

TEST(FactsFile, DamagedFilesGiveWhatIsWhole) {
  temp_dir dir;
  const std::vector<picture_facts> facts = {facts_named("a.png", 1), facts_named("b.png", 2),
                                            facts_named("c.png", 3)};
  const std::string whole = facts_file_text("/pics", pointers(facts));
  // Gives the start of the line that holds `name` and the position just past its newline.
  const auto line_of = [&](std::string_view name) {
    const auto at = whole.find(name);
    return std::pair(whole.rfind('\n', at) + 1, whole.find('\n', at) + 1);
  };
  const auto [b_start, b_end] = line_of("b.png");
  std::string broken_b = whole;
  broken_b.replace(b_start, 3, "x9\t"); // the device no number
  // A wrong folder or first line voids the whole file, while a damaged line costs only its own
  // picture: cutting 4 bytes off the end loses c.png and leaves a.png and b.png.
  struct case_ {
    const char *what;
    std::string text;
    std::string_view folder;
    std::vector<std::string> names;
  } cases[] = {
      {"whole", whole, "/pics", {"a.png", "b.png", "c.png"}},
      {"another folder's", whole, "/other", {}},
      {"another form", "picture facts 0\n" + whole.substr(whole.find('\n') + 1), "/pics", {}},
      {"cut short", whole.substr(0, whole.size() - 4), "/pics", {"a.png", "b.png"}},
      {"one line damaged", broken_b, "/pics", {"a.png", "c.png"}},
      {"empty", "", "/pics", {}},
      {"not text", std::string("\0\xff\xfe", 3), "/pics", {}},
  };
  for (const auto &c : cases) {
    write_file(dir / "facts.txt", c.text);
    std::vector<std::string> names;
    for (const auto &f : read_facts_file(dir / "facts.txt", c.folder))
      names.push_back(f.name);
    EXPECT_EQ(names, c.names) << c.what;
  }
  // A file that does not exist reads as no facts, not as an error.
  EXPECT_TRUE(read_facts_file(dir / "missing.txt", "/pics").empty());
}

TEST(FactsIndex, TrustedOnlyWhileWatchedAfterARefresh) {
  temp_dir dir;
  write_file(dir / "a.png", std::string(5, 'a'));
  write_file(dir / "b.jpg", std::string(7, 'b'));
  write_file(dir / "c.gif", std::string(7, 'c'));
  // As long as b.jpg and c.gif, but no picture, so it must stay out of the answer for 7 bytes.
  write_file(dir / "notes.txt", std::string(7, 'n'));
  auto index = open_folder_facts(dir.str(), std::nullopt);
  EXPECT_FALSE(index->paths_of_size(7)) << "never refreshed";
  {
    // The watch lasts as long as this block; leaving it takes away the trust checked after it.
    folder_change_batches batches(dir.str());
    index->wait_idle();
    ASSERT_TRUE(index->trusted());
    auto paths = index->paths_of_size(7);
    ASSERT_TRUE(paths);
    EXPECT_EQ(names_of(*paths), (std::vector<std::string>{"b.jpg", "c.gif"}));
    // An empty list says that no picture has this size. No value at all says that the index cannot
    // tell, and the caller has to look in the folder.
    EXPECT_EQ(index->paths_of_size(99), std::vector<std::string>{});

    // lost notices: not trusted until the refresh they start has run
    folder_notice overflow{folder_notice::kind::overflow, {}, {}};
    batches.note(overflow, folder_change_batches::clock::now());
    index->wait_idle();
    EXPECT_TRUE(index->trusted());
  }
  EXPECT_FALSE(index->trusted()) << "the watch ended";
  EXPECT_FALSE(index->paths_of_size(7));
}

TEST(FactsIndex, ANoticedPictureIsAskedAgainBeforeItIsAnswered) {
  temp_dir dir;
  write_file(dir / "a.png", std::string(5, 'a'));
  write_file(dir / "b.png", std::string(9, 'b'));
  watched_index w(dir);
  // Another program writes b.png with other bytes, and adds c.png and d.png; the index has heard
  // of b and c only (d's notice is still on its way): b and c are answered by their sizes now.
  write_file(dir / "b.png", std::string(5, 'B'));
  write_file(dir / "c.png", std::string(5, 'c'));
  write_file(dir / "d.png", std::string(5, 'd'));
  const auto now = folder_change_batches::clock::now();
  w.batches->note({folder_notice::kind::changed, "b.png", {}}, now);
  w.batches->note({folder_notice::kind::created, "c.png", {}}, now);
  // There is no wait_idle here: the call itself must look again at the names noticed so far. b.png
  // went from 9 bytes to 5, so it now belongs to this answer and no longer to the one for 9.
  auto paths = w.index->paths_of_size(5);
  ASSERT_TRUE(paths);
  EXPECT_EQ(names_of(*paths), (std::vector<std::string>{"a.png", "b.png", "c.png"}));
  EXPECT_EQ(w.index->paths_of_size(9), std::vector<std::string>{});

  // a rename and a removal
  fs::rename(dir / "a.png", dir / "e.png");
  fs::remove(dir / "c.png");
  // A rename gives the old name first, then the new one.
  w.batches->note({folder_notice::kind::renamed, "a.png", "e.png"}, now);
  w.batches->note({folder_notice::kind::deleted, "c.png", {}}, now);
  // d.png has been on disk since before the first question; this notice is what brings it into the
  // answer.
  w.batches->note({folder_notice::kind::created, "d.png", {}}, now);
  paths = w.index->paths_of_size(5);
  EXPECT_EQ(names_of(*paths), (std::vector<std::string>{"b.png", "d.png", "e.png"}));
}

TEST(FactsIndex, AStaleFileIsSetRightByTheRefreshKeepingWhatStillHolds) {
  temp_dir dir;
  write_file(dir / "same.png", std::string(5, 's'));
  write_file(dir / "written.png", std::string(6, 'w'));
  write_file(dir / "new.png", std::string(7, 'n'));
  // What an earlier run kept: a picture since removed, one since written, one as it is.
  picture_facts same{"same.png", *identity_of_target((dir / "same.png").string())};
  same.words = "还在";
  picture_facts written{"written.png", *identity_of_target((dir / "written.png").string())};
  // The file on disk has 6 bytes, so the kept identity no longer fits and the words kept with it
  // must be dropped.
  written.identity.size = 60;
  written.words = "旧的";
  // It has the size of new.png, so it would show in the answer for 7 bytes if the refresh left it
  // in.
  picture_facts gone = facts_named("gone.png", 7);
  const std::vector<picture_facts> kept = {same, written, gone};
  // The subfolder does not exist yet, so this also checks that write_facts_file makes it.
  ASSERT_TRUE(write_facts_file(dir / "facts" / "f.txt", dir.str(), pointers(kept)));
  fs::copy_file(dir / "facts" / "f.txt", dir / "kept.txt");
  fs::remove_all(dir / "facts");

  // Built directly with its file and its lister, so the test calls watch_began itself where other
  // tests create batches.
  picture_facts_index index(dir.str(), dir / "kept.txt", list_folder_pictures);
  EXPECT_FALSE(index.paths_of_size(7)) << "a kept file is not trusted";
  index.watch_began();
  index.wait_idle();
  ASSERT_TRUE(index.trusted());
  EXPECT_EQ(names_of(*index.paths_of_size(7)), std::vector<std::string>{"new.png"});
  EXPECT_EQ(names_of(*index.paths_of_size(6)), std::vector<std::string>{"written.png"});

  // "(none)" stands for a picture without facts, to tell it from one that has facts but no words,
  // which gives nullopt.
  const auto words_of = [&](const char *name) {
    const auto id = identity_of_target((dir / name).string());
    const auto f = index.facts_of(name, *id);
    return f ? f->words : std::optional<std::string>("(none)");
  };
  EXPECT_EQ(words_of("same.png"), "还在");
  EXPECT_EQ(words_of("written.png"), std::nullopt) << "its content changed";
  // and the file was written anew
  picture_facts_index again(dir.str(), dir / "kept.txt", list_folder_pictures);
  // The three are same.png, written.png and new.png; gone.png has left the file too. No watch
  // began for this index, so it knows only what it read there.
  EXPECT_EQ(again.all().size(), 3u);
}

TEST(FactsIndex, ImportFindsTheSamePictureWhateverTheIndexKnows) {
  temp_dir dir;
  const std::string png = media::encode_png(sample_rgba()).value(); // a picture the import keeps
  // The filler is as long as the PNG, so the overwrite below changes the bytes but not the size.
  write_file(dir / "old.png", std::string(png.size(), 'x'));
  watched_index w(dir);
  // Written in place by another program, the same bytes as the paste: its notice came, so the
  // index asks it again rather than answer by the size it had.
  write_file(dir / "old.png", png);
  picture_sources paste;
  paste.data.push_back({png, "image/png"});
  w.batches->note({folder_notice::kind::changed, "old.png", {}},
                  folder_change_batches::clock::now());
  auto kept = import_pictures(dir.str(), paste, std::tm{});
  ASSERT_TRUE(kept);
  // The paste is answered with the picture already in the folder, and no second copy is written.
  EXPECT_TRUE(kept.value().added.empty());
  ASSERT_EQ(kept.value().existing.size(), 1u);
  EXPECT_EQ(last_component(kept.value().existing[0]), "old.png");

  // With no watch the folder is listed: found all the same.
  w.batches.reset();
  write_file(dir / "other.png", png);
  fs::remove(dir / "old.png");
  kept = import_pictures(dir.str(), paste, std::tm{});
  ASSERT_TRUE(kept);
  ASSERT_EQ(kept.value().existing.size(), 1u);
  EXPECT_EQ(last_component(kept.value().existing[0]), "other.png");
}

TEST(FactsIndex, TheGridTakesAPicturesSizeFromTheFactsAndKeepsItThere) {
  temp_dir dir;
  rgba_image large{700, 500, std::vector<std::uint8_t>(700 * 500 * 4, 200)};
  write_file(dir / "large.png", media::encode_png(large).value());
  const std::string path = join_name(dir.str(), "large.png");
  auto index = open_folder_facts(dir.str(), std::nullopt);
  const auto identity = *identity_of_target(path);

  auto answer = open_grid_picture(path, dir / "thumbnails");
  EXPECT_FALSE(answer.thumbnail.empty()) << "larger than a cell: a thumbnail";
  // open_grid_picture was given only a path, so finding the size here shows that it used the same
  // index open_folder_facts returned for the folder. No watch is needed for this, unlike for
  // answers by size.
  const auto known = index->facts_of("large.png", identity);
  ASSERT_TRUE(known);
  EXPECT_EQ(known->width, 700u);
  EXPECT_EQ(known->height, 500u);

  // what the facts say is what the grid goes by, without reading the header again
  index->set_pixel_size("large.png", identity, 100, 80);
  answer = open_grid_picture(path, dir / "thumbnails");
  EXPECT_TRUE(answer.thumbnail.empty());
  EXPECT_EQ(answer.asset.status, 200);
}

TEST(FactsIndex, ARenamedPictureKeepsWhatWasReadInIt) {
  temp_dir dir;
  write_file(dir / "a.png", std::string(5, 'a'));
  write_file(dir / "b.png", std::string(6, 'b'));
  watched_index w(dir);
  const auto identity_of = [&](const char *name) {
    return *identity_of_target(join_name(dir.str(), name));
  };
  w.index->set_words("a.png", identity_of("a.png"), "我太难了");
  w.index->set_look_hash("b.png", identity_of("b.png"), 42);

  // one rename noticed; another seen only by a refresh (its notices lost)
  fs::rename(dir / "a.png", dir / "a_taged_难.png");
  w.batches->note({folder_notice::kind::renamed, "a.png", "a_taged_难.png"},
                  folder_change_batches::clock::now());
  // Takes in the first rename before the overflow below starts a refresh, so that the two ways of
  // learning of a rename are tested apart.
  w.index->check_noticed();
  fs::rename(dir / "b.png", dir / "c.png");
  w.batches->note({folder_notice::kind::overflow, {}, {}}, folder_change_batches::clock::now());
  w.index->wait_idle();

  const auto a = w.index->facts_of("a_taged_难.png", identity_of("a_taged_难.png"));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->words, "我太难了");
  // No notice named c.png. The refresh finds a new name with the identity b.png had, since a
  // rename leaves the file itself as it was, and carries the hash over.
  const auto c = w.index->facts_of("c.png", identity_of("c.png"));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->look_hash, 42u);
  // The old names are gone rather than kept beside the new ones.
  EXPECT_EQ(w.index->all().size(), 2u);
}
