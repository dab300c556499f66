#pragma once

#include "core/file_identity.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace meme {

// What is known about one picture of a folder. The identity says which file the name leads to
// (links followed) and what it was when it was last looked at; the facts drawn from its content
// (pixel size, look hash, words) hold only while the identity stays the same, all four fields.
struct picture_facts {
  std::string name;
  file_identity identity;
  std::uint32_t width = 0; // as it is shown (a JPEG turned by its orientation); 0 x 0: not known
  std::uint32_t height = 0;
  bool hashed = false;                  // the look hash was made
  std::optional<std::uint64_t> look_hash; // when hashed: nullopt for a picture of almost one shade
  std::optional<std::string> words;      // nullopt: not read yet; empty: read, none in it

  // Forgets what was drawn from the content, which a write made stale.
  void forget_content() {
    width = height = 0;
    hashed = false;
    look_hash.reset();
    words.reset();
  }
};

} // namespace meme
