#include "commands/scan_listing.hpp"

#include "bridge/json_replies.hpp"
#include "commands/scan_folder.hpp"

#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace meme;
using meme::testing_support::temp_dir;
using meme::testing_support::write_file;

namespace {

// The records as plain JSON, as meme-cmd prints them: the page's expansion must agree.
std::string reference_json(const std::vector<meme_file> &files) {
  return text_of(files);
}

std::u16string utf16_of(const std::string &text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    char32_t c = b & (0x7F >> more);
    for (int k = 1; k <= more; ++k)
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += static_cast<std::size_t>(more) + 1;
    if (c >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

// The page's expansion of a scan's listing (ui/bridge/scanListing.ts), as the records' JSON.
// Parts as the listing writes them, before the bridge numbers them.
std::string expanded_json(const std::vector<std::string> &parts) {
  std::string folder;
  std::vector<meme_file> records;
  for (std::size_t p = 0; p < parts.size(); ++p) {
    const std::string &part = parts[p];
    const std::size_t line_end = part.find('\n');
    const auto header = nlohmann::json::parse(part.substr(0, line_end));
    for (const char c : part.substr(0, line_end))
      EXPECT_LT(static_cast<unsigned char>(c), 0x80) << "the opening line is ASCII";
    EXPECT_EQ(header.size(), p == 0 ? 2u : 1u);
    if (p == 0)
      folder = header.at(1);
    const std::size_t count = header.at(0);
    const std::size_t spans_at = part.size() - 4 * count;
    const std::string names = part.substr(line_end + 1, spans_at - line_end - 1);
    std::vector<std::string> listed;
    for (std::size_t at = 0; count != 0;) {
      const std::size_t slash = names.find('/', at);
      listed.push_back(names.substr(at, slash - at));
      if (slash == std::string::npos)
        break;
      at = slash + 1;
    }
    EXPECT_EQ(listed.size(), count);
    for (std::size_t i = 0; i < listed.size(); ++i) {
      const std::string &name = listed[i];
      const auto digits = [&](std::size_t at) {
        return static_cast<std::size_t>(part[at] - '0') * 64 +
               static_cast<std::size_t>(part[at + 1] - '0');
      };
      const std::size_t start = digits(spans_at + 4 * i), end = digits(spans_at + 4 * i + 2);
      // The tags' text cut out in UTF-16 units, then its non-empty "_" parts.
      const std::u16string text = utf16_of(name).substr(start, end - start);
      std::vector<std::string> tags;
      std::u16string unit_run;
      for (const char16_t u : text + u"_") {
        if (u != u'_') {
          unit_run.push_back(u);
        } else if (!unit_run.empty()) {
          // back to UTF-8 through the JSON reader's \u escapes
          std::string literal = "\"";
          for (const char16_t v : std::exchange(unit_run, {})) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\u%04x", static_cast<unsigned>(v));
            literal += hex;
          }
          tags.push_back(nlohmann::json::parse(literal + "\"").get<std::string>());
        }
      }
      records.push_back({name, folder + name, start != 0, tags});
    }
  }
  return text_of(records);
}

// The listing of a folder in parts of the given sizes.
std::vector<std::string> listing_parts(const std::string &folder, scan_part_sizes sizes) {
  std::vector<std::string> parts;
  bool closed = false;
  auto listed = scan_folder_listing_parts(folder, sizes, [&](std::string_view part, bool last) {
    EXPECT_FALSE(closed) << "nothing after the last part";
    parts.emplace_back(part);
    closed = last;
  });
  EXPECT_TRUE(listed) << listed.error();
  EXPECT_TRUE(closed);
  return parts;
}

TEST(ScanFolderListing, ExpandsToWhatTheRecordsWouldGive) {
  temp_dir dir;
  // Quotes, backslashes and control characters are ordinary in file names here.
  const fs::path folder = dir / "a \"quoted\" \\ folder";
  fs::create_directory(folder);
  for (const char *name :
       {"cat.png", "quote\".png", "new\nline_taged_x\ty.GIF", "back\\slash_taged_a__b_.jpeg",
        "猫_taged_开心_难过.webp", "notaged.bmp", "long_name_that_needs_several_chunks_taged_x.jpg",
        "😀_taged_👍🏽_表情.PNG", "x_taged_.png", "_taged__a_.Jpg", "é\x7f_taged_ü.png",
        "notes.txt", "bad\xff.png"})
    write_file(folder / name, "x");
  fs::create_directory(folder / "sub.png");
  fs::create_symlink("cat.png", folder / "link.png");
  fs::create_symlink("gone.png", folder / "broken.png");

  for (const std::string &path : {folder.string(), folder.string() + "/"}) {
    SCOPED_TRACE(path);
    auto records = scan_folder(path);
    ASSERT_TRUE(records) << records.error();
    EXPECT_EQ(records.value().size(), 12u);
    auto listing = scan_folder_listing(path);
    ASSERT_TRUE(listing) << listing.error();
    EXPECT_EQ(expanded_json({listing.value()}), reference_json(records.value()));
  }

  fs::create_directory(dir / "empty");
  EXPECT_EQ(scan_folder_listing((dir / "empty").string()).value(),
            "[0,\"" + (dir / "empty").string() + "/\"]\n");
  EXPECT_EQ(scan_folder_listing((dir / "missing").string()).error().message,
            "Folder does not exist");
  EXPECT_EQ(scan_folder_listing((folder / "cat.png").string()).error().message,
            "Failed to read folder: Not a directory (os error 20)");
}

TEST(ScanFolderListing, CarriesThousandsOfNamesWithControlCharacters) {
  temp_dir dir;
  for (int i = 0; i < 1500; ++i)
    write_file(dir / ("picture_number_" + std::to_string(i) + "_taged_some_tags.png"), "");
  // Names that grow sixfold when escaped, beyond what the folder's size lets one expect.
  const std::string controls(120, '\x01');
  for (int i = 0; i < 600; ++i)
    write_file(dir / (controls + std::to_string(i) + "_taged_" + controls + ".gif"), "");
  auto records = scan_folder(dir.str());
  EXPECT_EQ(expanded_json(listing_parts(dir.str(), {SIZE_MAX, SIZE_MAX})),
            reference_json(records.value()));
}

TEST(ScanFolderListing, SplitsIntoGrowingParts) {
  temp_dir dir;
  for (int i = 0; i < 40; ++i)
    write_file(dir / ("p" + std::to_string(i) + (i % 3 == 0 ? "_taged_猫_x.png" : ".jpg")), "");
  const auto records = reference_json(scan_folder(dir.str()).value());
  struct size_case {
    scan_part_sizes sizes;
    std::vector<std::size_t> counts;
  };
  const size_case cases[] = {
      {{1, 8}, {1, 2, 4, 8, 8, 8, 8, 1}},
      {{5, 5}, {5, 5, 5, 5, 5, 5, 5, 5}}, // exactly full: no empty part after the last
      {{3, 100}, {3, 6, 12, 19}},
      {{100, 100}, {40}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.counts.size());
    const auto parts = listing_parts(dir.str(), c.sizes);
    std::vector<std::size_t> counts;
    for (const auto &part : parts)
      counts.push_back(nlohmann::json::parse(part.substr(0, part.find('\n'))).at(0));
    EXPECT_EQ(counts, c.counts);
    EXPECT_EQ(expanded_json(parts), records);
  }
}

} // namespace
