#include "core/file_io.hpp"

#include "core/new_file.hpp"
#include "core/os_error.hpp"
#include "core/win32/utf16.hpp"

#include <windows.h>

#include <cstdio>
#include <random>

namespace meme {

namespace {

// Closes a handle on every path out of a function.
class unique_handle {
public:
  explicit unique_handle(HANDLE h) : m_h(h) {}
  ~unique_handle() { reset(); }
  unique_handle(const unique_handle &) = delete;
  unique_handle &operator=(const unique_handle &) = delete;

  [[nodiscard]] HANDLE get() const { return m_h; }
  [[nodiscard]] bool valid() const { return m_h != INVALID_HANDLE_VALUE; }
  void reset() {
    if (valid())
      ::CloseHandle(m_h);
    m_h = INVALID_HANDLE_VALUE;
  }

private:
  HANDLE m_h;
};

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

int last_error() {
  return static_cast<int>(::GetLastError());
}

int write_all(HANDLE h, std::string_view data) {
  while (!data.empty()) {
    const DWORD chunk = data.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(data.size());
    DWORD written = 0;
    if (!::WriteFile(h, data.data(), chunk, &written, nullptr))
      return last_error();
    data.remove_prefix(written);
  }
  return 0;
}

// Attributes of what a path names. Links are followed: a plain query describes the link
// itself, so only reparse points are opened and asked again.
std::optional<path_info> query_wide(const wchar_t *path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(path, GetFileExInfoStandard, &data))
    return std::nullopt;
  DWORD attributes = data.dwFileAttributes;
  std::uint64_t size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    unique_handle h(::CreateFileW(path, FILE_READ_ATTRIBUTES, share_all, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!h.valid() || !::GetFileInformationByHandle(h.get(), &info))
      return std::nullopt;
    attributes = info.dwFileAttributes;
    size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  }
  const bool directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return path_info{directory, !directory && !(attributes & FILE_ATTRIBUTE_DEVICE), size};
}

// The file's identity, the link itself rather than its target; nullopt when it cannot be opened.
struct file_id {
  DWORD volume, high, low;
  bool operator==(const file_id &) const = default;
};
std::optional<file_id> id_of(const std::string &utf8_path) {
  unique_handle h(::CreateFileW(
      win32::system_path(utf8_path).c_str(), FILE_READ_ATTRIBUTES, share_all, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!h.valid() || !::GetFileInformationByHandle(h.get(), &info))
    return std::nullopt;
  return file_id{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

std::wstring temp_name_for(const std::wstring &file_name) {
  static thread_local std::mt19937_64 rng{[] {
    std::random_device device;
    std::seed_seq seed{device(), device(), static_cast<unsigned>(::GetCurrentProcessId()),
                       static_cast<unsigned>(::GetTickCount64())};
    return std::mt19937_64(seed);
  }()};
  wchar_t suffix[24];
  std::swprintf(suffix, std::size(suffix), L".%016llx.tmp", static_cast<unsigned long long>(rng()));
  return L"." + file_name + suffix;
}

} // namespace

std::optional<path_info> query_path(const std::string &path) {
  return query_wide(win32::system_path(path).c_str());
}

std::optional<path_info> query_path(const std::filesystem::path &path) {
  return query_wide(win32::system_path(path.native()).c_str());
}

result<std::string> read_file_bytes(const std::filesystem::path &file) {
  unique_handle h(::CreateFileW(win32::system_path(file.native()).c_str(), GENERIC_READ, share_all,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.valid())
    return fail(os_error(last_error()));
  std::string content;
  if (LARGE_INTEGER size{}; ::GetFileSizeEx(h.get(), &size) && size.QuadPart > 0)
    content.reserve(static_cast<std::size_t>(size.QuadPart));
  char buf[65536];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(h.get(), buf, sizeof buf, &n, nullptr))
      return fail(os_error(last_error()));
    if (n == 0)
      break;
    content.append(buf, n);
  }
  return content;
}

namespace {

// Creates a fresh temporary file in `folder` named after `stem`, writes `content` and flushes it
// to disk: 0, or the failure's code with nothing left behind.
int write_temporary(const std::filesystem::path &folder, const std::wstring &stem,
                    std::string_view content, std::filesystem::path &temp) {
  // A name that is taken (left by a save that was killed) is passed over for a fresh one.
  HANDLE created = INVALID_HANDLE_VALUE;
  for (int attempt = 0; created == INVALID_HANDLE_VALUE; ++attempt) {
    temp = folder / temp_name_for(stem);
    created = ::CreateFileW(win32::system_path(temp.native()).c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created == INVALID_HANDLE_VALUE) {
      const DWORD err = ::GetLastError();
      if ((err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) || attempt == 15)
        return static_cast<int>(err);
    }
  }
  unique_handle h(created);
  int err = write_all(h.get(), content);
  if (err == 0 && !::FlushFileBuffers(h.get()))
    err = last_error();
  h.reset();
  if (err != 0)
    ::DeleteFileW(win32::system_path(temp.native()).c_str());
  return err;
}

} // namespace

result<void> replace_file_atomically(const std::filesystem::path &file, std::string_view content) {
  // Windows refuses to replace a read-only file; Wine replaces it. The user's wish holds on both.
  if (const DWORD attributes = ::GetFileAttributesW(file.c_str());
      attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    return fail(os_error(ERROR_ACCESS_DENIED));
  std::filesystem::path temp;
  if (const int err = write_temporary(file.parent_path(), file.filename().native(), content, temp))
    return fail(os_error(err));
  // Write-through: the rename is on disk when the call returns.
  const std::wstring wide_temp = win32::system_path(temp.native());
  if (!::MoveFileExW(wide_temp.c_str(), win32::system_path(file.native()).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const int err = last_error();
    ::DeleteFileW(wide_temp.c_str());
    return fail(os_error(err));
  }
  return {};
}

result<std::string> write_temporary_file(std::string_view folder, std::string_view content) {
  std::filesystem::path temp;
  if (const int err =
          write_temporary(std::filesystem::path(win32::widen(folder)), L"new", content, temp))
    return fail(os_error(err));
  return win32::narrow(temp.native());
}

namespace {

// 0, or the code of the failure.
int make_directory_tree(const std::filesystem::path &dir) {
  const auto made = [](const std::filesystem::path &d) -> int {
    const std::wstring wide = win32::system_path(d.native());
    if (::CreateDirectoryW(wide.c_str(), nullptr))
      return 0;
    const DWORD err = ::GetLastError();
    if (err == ERROR_ALREADY_EXISTS) {
      const DWORD attributes = ::GetFileAttributesW(wide.c_str());
      return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
                 ? 0
                 : static_cast<int>(err);
    }
    return static_cast<int>(err);
  };
  int err = made(dir);
  if (err != ERROR_PATH_NOT_FOUND)
    return err;
  // A parent is missing: make them from the top down, then the folder itself.
  const std::filesystem::path parent = dir.parent_path();
  if (parent.empty() || parent == dir || parent == dir.root_path())
    return err;
  if (err = make_directory_tree(parent); err != 0)
    return err;
  return made(dir);
}

} // namespace

result<void> make_directories(const std::filesystem::path &dir) {
  return os_status(make_directory_tree(dir));
}

result<void> rename_no_replace(const std::string &from, const std::string &to) {
  const std::wstring wide_from = win32::system_path(from), wide_to = win32::system_path(to);
  // The file itself under another letter case: moving it would be taken as done (and on some
  // systems does nothing), so it is reported as a taken name, like any other.
  if (const auto id = id_of(to); id && id == id_of(from))
    return fail(os_error(ERROR_ALREADY_EXISTS));
  // Without MOVEFILE_REPLACE_EXISTING the move fails when the target exists, atomically.
  return os_status(::MoveFileExW(wide_from.c_str(), wide_to.c_str(), 0) ? 0 : last_error());
}

result<void> write_private_cache_file(const std::filesystem::path &file, std::string_view content) {
  if (auto made = make_directories(file.parent_path()); !made)
    return made;
  auto temp = write_temporary_file(win32::narrow(file.parent_path().native()), content);
  if (!temp)
    return fail(temp.error());
  const std::filesystem::path temp_path(win32::widen(temp.value()));
  if (auto renamed = rename_replacing(temp_path, file); !renamed) {
    (void)remove_file(temp_path);
    return renamed;
  }
  return {};
}

result<void> rename_replacing(const std::filesystem::path &from, const std::filesystem::path &to) {
  return os_status(::MoveFileExW(win32::system_path(from.native()).c_str(),
                                 win32::system_path(to.native()).c_str(), MOVEFILE_REPLACE_EXISTING)
                       ? 0
                       : last_error());
}

result<void> remove_file(const std::filesystem::path &file) {
  return os_status(::DeleteFileW(win32::system_path(file.native()).c_str()) ? 0 : last_error());
}

bool is_same_file(const std::string &a, const std::string &b) {
  const auto id_a = id_of(a);
  return id_a && id_a == id_of(b);
}

result<void> rename_letter_case(const std::string &from, const std::string &to) {
  const std::wstring wide_from = win32::widen(from), wide_to = win32::widen(to);
  if (!::MoveFileExW(wide_from.c_str(), wide_to.c_str(), 0))
    return fail(os_error(last_error()));
  // Some systems (Wine) report success and keep the old spelling: ask the folder how it is spelt.
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW(wide_to.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE)
    return fail(os_error(last_error()));
  ::FindClose(search);
  const std::size_t name_start = wide_to.find_last_of(L"\\/") + 1;
  return os_status(wide_to.compare(name_start, std::wstring::npos, found.cFileName) == 0
                       ? 0
                       : ERROR_NOT_SUPPORTED);
}

output_file::~output_file() {
  if (m_handle != -1)
    ::CloseHandle(reinterpret_cast<HANDLE>(m_handle));
}

result<void> output_file::open(const std::filesystem::path &file, mode how) {
  const bool append = how == mode::append;
  HANDLE h = ::CreateFileW(win32::system_path(file.native()).c_str(),
                           append ? FILE_APPEND_DATA : GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                           append ? OPEN_EXISTING : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    return fail(os_error(last_error()));
  m_handle = reinterpret_cast<std::intptr_t>(h);
  return {};
}

result<void> output_file::write(std::span<const char> bytes) {
  return os_status(
      write_all(reinterpret_cast<HANDLE>(m_handle), std::string_view(bytes.data(), bytes.size())));
}

} // namespace meme
