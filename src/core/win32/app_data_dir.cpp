#include "core/app_data_dir.hpp"

#include "core/os_error.hpp"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <cstdio>
#include <memory>

namespace meme {

namespace {
struct co_task_free {
  void operator()(wchar_t *p) const { ::CoTaskMemFree(p); }
};
} // namespace

result<std::filesystem::path> default_app_data_dir() {
  wchar_t *folder = nullptr;
  const HRESULT hr =
      ::SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &folder);
  std::unique_ptr<wchar_t, co_task_free> owned(folder);
  if (FAILED(hr)) {
    if (HRESULT_FACILITY(hr) == FACILITY_WIN32)
      return fail(os_error_text(static_cast<int>(HRESULT_CODE(hr))));
    char text[64];
    std::snprintf(text, sizeof text, "the known folder cannot be found (HRESULT 0x%08lX)",
                  static_cast<unsigned long>(hr));
    return fail(text);
  }
  return std::filesystem::path(folder) / app_identifier;
}

} // namespace meme
