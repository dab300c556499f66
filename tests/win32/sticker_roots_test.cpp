// The saved stickers of QQ are looked for under the user's Documents folder, as Windows names it.
#include "commands/sticker_folders.hpp"
#include "core/native_path.hpp"
#include "core/win32/known_folders.hpp"

#include <gtest/gtest.h>

#include <knownfolders.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace meme;

TEST(WindowsStickerRoots, QqsSavedStickersAreFoundUnderTheUsersDocuments) {
  const auto documents = win32::known_folder_path(FOLDERID_Documents);
  ASSERT_TRUE(documents) << documents.error();
  const sticker_roots roots = this_user_sticker_roots();
  ASSERT_TRUE(roots.documents);
  EXPECT_EQ(*roots.documents, documents.value());

  const fs::path saved = documents.value() / "Tencent Files" / "10001" / "nt_qq" / "nt_data" /
                         "Emoji" / "personal_emoji" / "Ori";
  fs::create_directories(saved);
  const auto found = find_sticker_folders(roots);
  fs::remove_all(documents.value() / "Tencent Files");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "QQ");
  EXPECT_EQ(found[0].path, path_to_utf8(saved));
}
