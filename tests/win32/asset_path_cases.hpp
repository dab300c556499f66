#pragma once

#include <optional>
#include <string_view>

namespace meme::testing_support {

struct asset_path_case {
  std::string_view url_path;
  std::optional<std::string_view> file;
};

// Local file URLs of Windows paths: drive letters, shares, both separators.
inline constexpr asset_path_case asset_path_cases[] = {
    // the whole path encoded after "asset://localhost/", as the page builds it
    {"/D%3A%5C%E8%A1%A8%E6%83%85%20%25%23%5C%E7%8C%AB.png", "D:\\表情 %#\\猫.png"},
    {"/%5C%5Cserver%5Cshare%5Ca.png", "\\\\server\\share\\a.png"},
    {"/D%3A%5Ca%5C..b.png", "D:\\a\\..b.png"},
    {"/D%3A%2Fa%2F.%2Fb.png", "D:/a/./b.png"},
    // slashes left unencoded
    {"/D:/memes/%E7%8C%AB.png", "D:/memes/猫.png"},
    // refused
    {"/D%3A%5Cm%5C..%5Cx.png", std::nullopt},
    {"/D%3A%2Fm%2F..%2Fx.png", std::nullopt},
    {"/D%3A%5Cm/..%5Cx.png", std::nullopt},
    {"/D%3A%5Cm%5C", std::nullopt},
    {"/D%3A%5Cx%00.png", std::nullopt},
    {"/", std::nullopt},
    {"", std::nullopt},
};

} // namespace meme::testing_support
