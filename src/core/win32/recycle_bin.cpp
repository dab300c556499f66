#include "core/win32/recycle_bin.hpp"

#include <windows.h>

#include <sddl.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace meme::win32 {

namespace {

std::optional<std::wstring> user_sid() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
    return std::nullopt;
  DWORD size = 0;
  (void)::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<BYTE> user(size);
  const bool known = size > 0 && ::GetTokenInformation(token, TokenUser, user.data(), size, &size);
  ::CloseHandle(token);
  LPWSTR text = nullptr;
  if (!known ||
      !::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER *>(user.data())->User.Sid, &text))
    return std::nullopt;
  std::wstring sid(text);
  ::LocalFree(text);
  return sid;
}

} // namespace

std::optional<std::wstring> recycle_bin_folder(const std::wstring &path) {
  wchar_t volume[MAX_PATH + 1];
  if (!::GetVolumePathNameW(path.c_str(), volume, MAX_PATH + 1))
    return std::nullopt;
  const auto sid = user_sid();
  if (!sid)
    return std::nullopt;
  std::wstring folder = volume;
  if (!folder.empty() && folder.back() != L'\\')
    folder += L'\\';
  return folder + L"$Recycle.Bin\\" + *sid;
}

// Version 1: a 64-bit version, the file's size, the deletion time, then the path in 260 units.
// Version 2: the same three, a 32-bit count of units (its NUL included), then the path.
std::optional<std::wstring> recycled_from(std::string_view record) {
  constexpr std::size_t header = 24;
  if (record.size() < header)
    return std::nullopt;
  std::int64_t version = 0;
  std::memcpy(&version, record.data(), sizeof version);
  std::size_t start = header, units = 0;
  if (version == 1) {
    units = MAX_PATH;
  } else if (version == 2 && record.size() >= header + 4) {
    std::uint32_t count = 0;
    std::memcpy(&count, record.data() + header, sizeof count);
    start += 4;
    units = count;
  } else {
    return std::nullopt;
  }
  if (units == 0 || record.size() < start + units * sizeof(wchar_t))
    return std::nullopt;
  std::wstring path(units, L'\0');
  std::memcpy(path.data(), record.data() + start, units * sizeof(wchar_t));
  path.resize(path.find(L'\0') == std::wstring::npos ? units : path.find(L'\0'));
  return path;
}

} // namespace meme::win32
