#include "core/app_data_dir.hpp"

#include "core/win32/com.hpp"
#include "core/win32/known_folders.hpp"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <memory>

namespace meme {

namespace {
struct co_task_free {
  void operator()(wchar_t *p) const { ::CoTaskMemFree(p); }
};
} // namespace

namespace win32 {

result<std::filesystem::path> known_folder_path(const GUID &id) {
  wchar_t *folder = nullptr;
  const HRESULT hr = ::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &folder);
  std::unique_ptr<wchar_t, co_task_free> owned(folder);
  if (FAILED(hr))
    return fail(hresult_error(hr, "the known folder cannot be found"));
  return std::filesystem::path(folder);
}

result<std::filesystem::path> local_app_data_dir() {
  auto local = known_folder_path(FOLDERID_LocalAppData);
  if (!local)
    return local;
  return local.value() / app_identifier;
}

} // namespace win32

result<std::filesystem::path> default_thumbnail_dir() {
  auto local = win32::local_app_data_dir();
  if (!local)
    return local;
  return local.value() / "thumbnails";
}

result<std::filesystem::path> default_cache_dir() {
  auto local = win32::local_app_data_dir();
  if (!local)
    return local;
  return local.value() / "cache";
}

result<std::filesystem::path> default_app_data_dir() {
  auto roaming = win32::known_folder_path(FOLDERID_RoamingAppData);
  if (!roaming)
    return roaming;
  return roaming.value() / app_identifier;
}

} // namespace meme
