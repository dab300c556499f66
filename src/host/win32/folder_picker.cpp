#include "host/win32/folder_picker.hpp"

#include "core/win32/com.hpp"
#include "core/win32/utf16.hpp"

#include <windows.h>

#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <thread>

namespace meme::host {

namespace {

using win32::com_apartment;
using win32::com_ptr;

com_ptr<IShellItem> folder_item(const std::wstring &path) {
  IShellItem *raw = nullptr;
  if (path.empty() || FAILED(::SHCreateItemFromParsingName(path.c_str(), nullptr, IID_IShellItem,
                                                           reinterpret_cast<void **>(&raw))))
    return com_ptr<IShellItem>(nullptr);
  com_ptr<IShellItem> item(raw);
  SFGAOF attributes = 0;
  if (FAILED(item->GetAttributes(SFGAO_FOLDER | SFGAO_FILESYSTEM, &attributes)) ||
      (attributes & (SFGAO_FOLDER | SFGAO_FILESYSTEM)) != (SFGAO_FOLDER | SFGAO_FILESYSTEM))
    return com_ptr<IShellItem>(nullptr);
  return item;
}

std::wstring pictures_folder() {
  PWSTR path = nullptr;
  std::wstring answer;
  if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_Pictures, 0, nullptr, &path)) && path != nullptr)
    answer = path;
  ::CoTaskMemFree(path);
  return answer;
}

// The saved folder while it is there, else the pictures folder. Left alone, the dialog opens on
// the folder it showed last, whatever the app's folder is now.
com_ptr<IShellItem> start_item(const std::optional<std::string> &start_folder) {
  if (start_folder)
    if (auto item = folder_item(win32::widen(*start_folder)))
      return item;
  return folder_item(pictures_folder());
}

std::optional<std::string> display_path(IShellItem &item) {
  PWSTR path = nullptr;
  if (FAILED(item.GetDisplayName(SIGDN_FILESYSPATH, &path)) || path == nullptr)
    return std::nullopt;
  auto answer = strict_utf8(path);
  ::CoTaskMemFree(path);
  return answer;
}

// Runs on a thread that belongs to this one dialog, whatever COM state the caller's has.
std::optional<std::string> pick_on_this_thread(const std::optional<std::string> &start_folder) {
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
  if (auto start = start_item(start_folder))
    dialog->SetFolder(start.get());
  // No owner: the main window stays usable, and a second dialog may open beside this one.
  if (FAILED(dialog->Show(nullptr)))
    return std::nullopt; // cancelled or closed
  IShellItem *raw_item = nullptr;
  if (FAILED(dialog->GetResult(&raw_item)))
    return std::nullopt;
  const com_ptr<IShellItem> item(raw_item);
  return display_path(*item);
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

std::optional<std::string> pick_folder_blocking(const std::optional<std::string> &start_folder) {
  std::optional<std::string> answer;
  std::thread([&answer, &start_folder] { answer = pick_on_this_thread(start_folder); }).join();
  return answer;
}

std::optional<std::string> start_folder_path(const std::optional<std::string> &start_folder) {
  auto item = start_item(start_folder);
  if (!item)
    return std::nullopt;
  return display_path(*item);
}

} // namespace meme::host
