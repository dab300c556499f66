#pragma once

#include "commands/app_handle.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace meme::testing_support {

// An app_handle whose answers the test sets; counts how often each was asked.
class fake_app_handle final : public app_handle {
public:
  fake_app_handle() = default;
  explicit fake_app_handle(std::filesystem::path dir) : data_dir(std::move(dir)) {}

  result<std::filesystem::path> app_data_dir() override {
    ++data_dir_calls;
    if (data_dir_error)
      return fail(*data_dir_error);
    return data_dir;
  }

  std::optional<std::string> pick_folder() override {
    ++pick_calls;
    return picked_folder;
  }

  std::filesystem::path data_dir;
  std::optional<std::string> data_dir_error; // set: app_data_dir() fails with this text
  std::optional<std::string> picked_folder;  // what the folder chooser answers
  int data_dir_calls = 0;
  int pick_calls = 0;
};

} // namespace meme::testing_support
