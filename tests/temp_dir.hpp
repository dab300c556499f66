#pragma once

#include "core/native_path.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>

#include <unistd.h>

namespace meme::testing_support {

// A fresh folder under the system's temp folder, removed with everything in it at the end.
class temp_dir {
public:
  temp_dir() {
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string leaf = "meme_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" +
                       std::to_string(::getpid());
    for (char &c : leaf)
      if (c == '/')
        c = '_'; // parameterised tests have "/" in their names
    m_path = std::filesystem::temp_directory_path() / leaf;
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
  }
  ~temp_dir() {
    std::error_code ec;
    // A test may have taken the write bit away.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_path, ec);
  }
  temp_dir(const temp_dir &) = delete;
  temp_dir &operator=(const temp_dir &) = delete;

  [[nodiscard]] const std::filesystem::path &path() const { return m_path; }
  [[nodiscard]] std::string str() const { return path_to_utf8(m_path); }
  [[nodiscard]] std::filesystem::path operator/(std::string_view name) const {
    return m_path / name;
  }

private:
  std::filesystem::path m_path;
};

// The names in a folder, as UTF-8.
inline std::set<std::string> names_in(const std::filesystem::path &dir) {
  std::set<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(dir))
    names.insert(path_to_utf8(entry.path().filename()));
  return names;
}

inline void write_file(const std::filesystem::path &file, std::string_view content) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

inline std::string read_file(const std::filesystem::path &file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace meme::testing_support
