#pragma once

#include "core/result.hpp"

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

// Linux only (posix/signed_file.cpp); Windows checks installers with Authenticode instead.
namespace meme {

// A signed file is its content followed by a 72-byte block: the Ed25519 signature of the
// content (64 bytes), then the 8 bytes "MEMESIG1". scripts/sign-installer appends the block.
inline constexpr std::string_view signature_magic = "MEMESIG1";
inline constexpr std::size_t signature_block_size = 64 + signature_magic.size();

using ed25519_public_key = std::array<unsigned char, 32>;

// 64 hexadecimal digits; nullopt for anything else.
[[nodiscard]] std::optional<ed25519_public_key> parse_public_key_hex(std::string_view hex);

// Checks that `file` ends in a signature block made with the private half of `key` over all
// bytes before it. The error says why the file was refused.
[[nodiscard]] result<void> verify_signed_file(const std::filesystem::path &file,
                                              const ed25519_public_key &key);

// The same for an open file, read through its descriptor (which stays open), so that the bytes
// checked are those of the file that stays open, whatever is renamed over its name.
[[nodiscard]] result<void> verify_signed_file(int fd, const ed25519_public_key &key);

} // namespace meme
