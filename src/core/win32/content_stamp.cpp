#include "core/content_stamp.hpp"

#include <windows.h>

namespace meme {

std::string content_stamp(const regular_file &file) {
  if (!file.is_open())
    return {};
  const auto h = reinterpret_cast<HANDLE>(file.native_handle());
  BY_HANDLE_FILE_INFORMATION info{};
  FILE_BASIC_INFO basic{};
  if (!::GetFileInformationByHandle(h, &info) ||
      !::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic))
    return {};
  // The change time moves on every write, rename or attribute change: no program sets it back.
  const std::uint64_t index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  return std::to_string(info.dwVolumeSerialNumber) + ':' + std::to_string(index) + ':' +
         std::to_string(basic.ChangeTime.QuadPart);
}

} // namespace meme
