#include "commands/picture_times.hpp"

#include "commands/scan_folder.hpp"
#include "core/file_identity.hpp"
#include "core/file_name.hpp"
#include "core/json_text.hpp"

namespace meme {

result<picture_times> list_picture_times(const std::string &folder_path) {
  picture_listing pictures;
  if (auto opened = pictures.open(folder_path); !opened)
    return failure{opened.error()};
  const std::string prefix = folder_prefix(folder_path);
  picture_times times;
  std::string path = prefix;
  for (std::string_view name; pictures.next(name);) {
    if (!is_utf8(name))
      continue; // the scan leaves it out too
    path.resize(prefix.size());
    path += name;
    const auto identity = identity_of_target(path);
    if (!identity)
      continue;
    if (!times.modified_ms.empty())
      times.names += '/';
    times.names += name;
    times.modified_ms.push_back(identity->modified_ns / 1'000'000);
  }
  if (auto listed = pictures.finish(); !listed)
    return failure{listed.error()};
  return times;
}

} // namespace meme
