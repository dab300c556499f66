#pragma once

#include "fake_app_handle.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>

namespace meme::testing_support {

// An app data folder that does not exist yet, one file in it, and a handle that points there.
class app_data_test : public ::testing::Test {
protected:
  explicit app_data_test(std::string_view file_name) : file(data_dir / file_name) {}

  void put(std::string_view content) {
    std::filesystem::create_directories(data_dir);
    write_file(file, content);
  }

  temp_dir root;
  std::filesystem::path data_dir = root / "share" / "com.nuonuo.app";
  std::filesystem::path file;
  fake_app_handle app{data_dir};
};

} // namespace meme::testing_support
