#pragma once

#include <optional>
#include <string_view>

namespace meme::testing_support {

struct asset_path_case {
  std::string_view url_path;
  std::optional<std::string_view> file;
};

// Local file URLs of Linux paths: only "/" separates, a backslash is a name's character.
inline constexpr asset_path_case asset_path_cases[] = {
    // the whole path encoded after "asset://localhost/", as the page builds it
    {"/%2Fhome%2Fu%2F%E8%A1%A8%E6%83%85%20%25%23%2F%E7%8C%AB.png", "/home/u/表情 %#/猫.png"},
    {"/%2Fa%2Fb%5Cc%3A%3F.png", "/a/b\\c:?.png"},
    {"/%2Fa%2F..b.png", "/a/..b.png"},
    {"/%2Fa%2F...%2Fb.png", "/a/.../b.png"},
    {"/%2Fa%2F.%2Fb.png", "/a/./b.png"},
    // slashes left unencoded
    {"/home/u/%E7%8C%AB.png", "/home/u/猫.png"},
    {"//home/u/a.png", "/home/u/a.png"},
    // refused
    {"/%2Ftmp%2F..%2Fetc%2Fpasswd", std::nullopt},
    {"/%2Ftmp%2F%2E%2E%2Fpic.png", std::nullopt},
    {"/%2F..", std::nullopt},
    {"/..", std::nullopt},
    {"/%2Fa%2F..%2F", std::nullopt},
    {"/%2Fetc%2Fpasswd%00.png", std::nullopt},
    {"/%2Fhome%2F", std::nullopt},
    {"/", std::nullopt},
    {"", std::nullopt},
};

} // namespace meme::testing_support
