#include "host/win32/show_in_folder.hpp"

#include "core/native_path.hpp"
#include "core/win32/com.hpp"

#include <windows.h>

#include <shlobj.h>

#include <memory>

namespace meme::host {

namespace {
struct item_list_free {
  void operator()(ITEMIDLIST *list) const { ILFree(list); }
};
} // namespace

result<void> show_in_file_manager(const std::string &path) {
  const win32::com_apartment apartment;
  if (!apartment.ok)
    return fail("COM could not be initialised");
  const std::wstring wide = path_from_utf8(path).wstring();
  std::unique_ptr<ITEMIDLIST, item_list_free> item(ILCreateFromPathW(wide.c_str()));
  if (!item)
    return fail("the file cannot be found by the shell");
  // No children named: the item itself is selected in its folder.
  const HRESULT hr = SHOpenFolderAndSelectItems(item.get(), 0, nullptr, 0);
  if (FAILED(hr))
    return fail(win32::hresult_error(hr, "Explorer could not show the file"));
  return {};
}

} // namespace meme::host
