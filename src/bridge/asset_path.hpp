#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace meme {

// The file that a local file URL names, from the URL's path as the web view hands it over
// (still percent-encoded). The page encodes the whole absolute path after "asset://localhost/",
// so the decoded text is "/" and the path ("//home/x", "/C:\x"); a URL that kept its slashes
// starts with the path itself.
// nullopt for a path that must not be served: a ".." component, a NUL byte, or no file name.
[[nodiscard]] std::optional<std::string> asset_file_path(std::string_view url_path);

// The Content-Type of a local picture, chosen by its extension alone.
[[nodiscard]] std::string_view asset_content_type(std::string_view file_path);

} // namespace meme
