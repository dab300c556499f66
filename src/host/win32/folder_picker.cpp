#include "host/win32/folder_picker.hpp"

#include "core/win32/com.hpp"
#include "core/win32/utf16.hpp"

#include <windows.h>

#include <objbase.h>
#include <shobjidl.h>

#include <thread>

namespace meme::host {

namespace {

using win32::com_apartment;
using win32::com_ptr;

// Runs on a thread that belongs to this one dialog, whatever COM state the caller's has.
std::optional<std::string> pick_on_this_thread() {
  const com_apartment apartment;
  if (!apartment.ok)
    return std::nullopt;
  IFileOpenDialog *raw = nullptr;
  if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IFileOpenDialog, reinterpret_cast<void **>(&raw))))
    return std::nullopt;
  const com_ptr<IFileOpenDialog> dialog(raw);
  FILEOPENDIALOGOPTIONS options = 0;
  if (FAILED(dialog->GetOptions(&options)) ||
      FAILED(dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM)))
    return std::nullopt;
  // No owner: the main window stays usable, and a second dialog may open beside this one.
  if (FAILED(dialog->Show(nullptr)))
    return std::nullopt; // cancelled or closed
  IShellItem *raw_item = nullptr;
  if (FAILED(dialog->GetResult(&raw_item)))
    return std::nullopt;
  const com_ptr<IShellItem> item(raw_item);
  PWSTR path = nullptr;
  if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) || path == nullptr)
    return std::nullopt;
  auto answer = strict_utf8(path);
  ::CoTaskMemFree(path);
  return answer;
}

} // namespace

std::optional<std::string> strict_utf8(std::wstring_view utf16) {
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const wchar_t c = utf16[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 == utf16.size() || utf16[i + 1] < 0xDC00 || utf16[i + 1] > 0xDFFF)
        return std::nullopt;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return std::nullopt;
    }
  }
  return win32::narrow(utf16);
}

std::optional<std::string> pick_folder_blocking() {
  std::optional<std::string> answer;
  std::thread([&answer] { answer = pick_on_this_thread(); }).join();
  return answer;
}

} // namespace meme::host
