#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace meme {

// The look hashes of a folder's pictures kept between searches for duplicates, each under the
// size and modification time of the file it was made of: a hash is trusted only while both are
// the same.
struct cached_hash {
  std::uint64_t size = 0;
  std::int64_t modified = 0;
  std::optional<std::uint64_t> hash; // nullopt: the picture has none (of almost one shade)
};

using hash_cache = std::unordered_map<std::string, cached_hash>; // by name

struct named_hash {
  std::string_view name;
  cached_hash hash;
};

// A missing or damaged file is an empty cache (a damaged line is left out): the pictures are
// only decoded again.
[[nodiscard]] hash_cache read_hash_cache(const std::filesystem::path &file);

// Replaces the file with `hashes`, in their order; a name with a line break is left out. A cache
// that cannot be written is made again the next time.
void write_hash_cache(const std::filesystem::path &file, std::span<const named_hash> hashes);

} // namespace meme
