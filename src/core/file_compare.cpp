#include "core/file_compare.hpp"

#include "core/regular_file.hpp"

#include <array>
#include <cstring>
#include <memory>
#include <span>

namespace meme {

namespace {

constexpr std::size_t chunk = 64 * 1024;

result<regular_file> opened(const std::string &path) {
  auto file = open_regular_file(path);
  if (!file)
    return fail(file.error);
  return std::move(file.file);
}

// Fills `into` unless the file ends first; answers how much it read.
result<std::size_t> read_full(regular_file &file, std::span<char> into) {
  std::size_t got = 0;
  while (got < into.size()) {
    auto n = file.read_some(into.subspan(got));
    if (!n)
      return failure{n.error()};
    if (n.value() == 0)
      break;
    got += n.value();
  }
  return got;
}

} // namespace

result<bool> file_holds(const std::string &path, std::string_view bytes) {
  auto file = opened(path);
  if (!file)
    return failure{file.error()};
  if (file.value().size() != bytes.size())
    return false;
  auto buffer = std::make_unique<char[]>(chunk);
  for (std::size_t at = 0;;) {
    auto n = read_full(file.value(), {buffer.get(), chunk});
    if (!n)
      return failure{n.error()};
    const std::size_t got = n.value();
    if (got > bytes.size() - at || std::memcmp(buffer.get(), bytes.data() + at, got) != 0)
      return false;
    at += got;
    if (got < chunk)
      return at == bytes.size();
  }
}

result<bool> same_bytes(const std::string &a, const std::string &b) {
  auto first = opened(a);
  if (!first)
    return failure{first.error()};
  auto second = opened(b);
  if (!second)
    return failure{second.error()};
  if (first.value().size() != second.value().size())
    return false;
  auto buffers = std::make_unique<char[]>(2 * chunk);
  char *const x = buffers.get(), *const y = x + chunk;
  for (;;) {
    auto n = read_full(first.value(), {x, chunk});
    if (!n)
      return failure{n.error()};
    auto m = read_full(second.value(), {y, chunk});
    if (!m)
      return failure{m.error()};
    if (n.value() != m.value() || std::memcmp(x, y, n.value()) != 0)
      return false;
    if (n.value() < chunk)
      return true;
  }
}

result<std::uint64_t> content_digest(const std::string &path) {
  auto file = opened(path);
  if (!file)
    return failure{file.error()};
  auto buffer = std::make_unique<char[]>(chunk);
  // FNV-1a over 8-byte words: fast, and a collision costs only a comparison.
  std::uint64_t digest = 0xcbf29ce484222325u;
  for (;;) {
    auto n = read_full(file.value(), {buffer.get(), chunk});
    if (!n)
      return failure{n.error()};
    const std::size_t got = n.value();
    std::size_t i = 0;
    for (; i + 8 <= got; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, buffer.get() + i, 8);
      digest = (digest ^ word) * 0x100000001b3u;
      digest ^= digest >> 29;
    }
    for (; i < got; ++i)
      digest = (digest ^ static_cast<unsigned char>(buffer[i])) * 0x100000001b3u;
    if (got < chunk)
      return digest ^ file.value().size();
  }
}

} // namespace meme
