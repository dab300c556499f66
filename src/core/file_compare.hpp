#pragma once

#include "core/result.hpp"

#include <cstdint>
#include <string>
#include <string_view>

// Byte comparisons of picture files, streamed, so that the first difference ends the reading.
// Files are opened as open_regular_file opens them: anything but a regular file within the cap
// is an error, never waited on.
namespace meme {

// Whether the file at `path` holds exactly `bytes`. Errors: why it was not opened or read.
[[nodiscard]] result<bool> file_holds(const std::string &path, std::string_view bytes);

// Whether the files at `a` and `b` hold the same bytes. Errors: why one was not opened or read.
[[nodiscard]] result<bool> same_bytes(const std::string &a, const std::string &b);

// A 64-bit digest of the file's bytes, to sort many files of one size before they are compared
// byte for byte: equal bytes give equal digests, but equal digests prove nothing.
[[nodiscard]] result<std::uint64_t> content_digest(const std::string &path);

} // namespace meme
