#include "core/dir_reader.hpp"

#include "core/os_error.hpp"
#include "core/win32/utf16.hpp"

#include <windows.h>

namespace meme {

namespace {

// A name with an unpaired surrogate has no UTF-8 form that names the file again.
bool is_valid_utf16(std::wstring_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    const wchar_t c = name[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 &&
        name[i + 1] <= 0xDFFF)
      ++i;
    else if (c >= 0xD800 && c <= 0xDFFF)
      return false;
  }
  return true;
}

} // namespace

struct dir_reader::listing {
  HANDLE find = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW data{};
  bool pending = false; // data holds an entry that next() has not handed out yet
  std::wstring folder;  // with a separator at the end: entries are queried by full path
  std::string name;     // the last entry's name in UTF-8

  ~listing() {
    if (find != INVALID_HANDLE_VALUE)
      ::FindClose(find);
  }
};

dir_reader::dir_reader() = default;
dir_reader::~dir_reader() = default;

result<void> dir_reader::open(const std::string &path) {
  auto l = std::make_unique<listing>();
  l->folder = win32::widen(path);
  if (!l->folder.empty() && l->folder.back() != L'\\' && l->folder.back() != L'/')
    l->folder.push_back(L'\\');
  const std::wstring pattern = win32::system_path(l->folder + L'*');
  // Basic info skips the short 8.3 names; large fetch asks for big batches.
  l->find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &l->data, FindExSearchNameMatch,
                               nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (l->find == INVALID_HANDLE_VALUE) {
    const DWORD err = ::GetLastError();
    // A drive's root without any entry: nothing to list, not a failure.
    if (err != ERROR_FILE_NOT_FOUND)
      return fail(os_error(static_cast<int>(err)));
  } else {
    l->pending = true;
  }
  m_listing = std::move(l);
  return {};
}

bool dir_reader::next(entry &e) {
  if (!m_listing || m_listing->find == INVALID_HANDLE_VALUE)
    return false;
  listing &l = *m_listing;
  for (;;) {
    if (!l.pending && !::FindNextFileW(l.find, &l.data)) {
      const DWORD err = ::GetLastError();
      if (err != ERROR_NO_MORE_FILES)
        m_error = static_cast<int>(err);
      return false;
    }
    l.pending = false;
    const std::wstring_view name = l.data.cFileName;
    if (name == L"." || name == L".." || !is_valid_utf16(name))
      continue;
    l.name = win32::narrow(name);
    e.name = l.name;
    const DWORD attributes = l.data.dwFileAttributes;
    // A link or junction is judged by its target, which is_directory() looks up.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
      e.type = kind::unknown;
    else if (attributes & FILE_ATTRIBUTE_DIRECTORY)
      e.type = kind::directory;
    else
      e.type = kind::other;
    return true;
  }
}

std::optional<bool> dir_reader::is_directory(const entry &e) const {
  if (e.type != kind::unknown)
    return e.type == kind::directory;
  if (!m_listing)
    return std::nullopt;
  const std::wstring path = m_listing->folder + win32::widen(e.name);
  // Opening without FILE_FLAG_OPEN_REPARSE_POINT follows the link; a broken one fails here.
  HANDLE h = ::CreateFileW(win32::system_path(path).c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const BOOL ok = ::GetFileInformationByHandle(h, &info);
  ::CloseHandle(h);
  if (!ok)
    return std::nullopt;
  return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace meme
