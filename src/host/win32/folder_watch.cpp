#include "host/win32/folder_watch.hpp"

#include "core/os_error.hpp"
#include "core/win32/utf16.hpp"
#include "host/win32/folder_picker.hpp"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace meme::host {

namespace {

using clock = folder_change_batches::clock;
using kind = folder_notice::kind;

// Room for a few hundred names between two reads; a copy that outruns it asks for a rescan.
constexpr DWORD notify_buffer_bytes = 64 * 1024;
// How often a quiet watch looks whether its folder is still there: a folder deleted or moved
// away ends no read on every system (Wine's, for one).
constexpr long long folder_check_ms = 1000;
// Names, and writes: a picture copied in or saved over is loaded again once written.
constexpr DWORD watched_changes =
    FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE;

std::string name_text(std::wstring_view name) {
  return strict_utf8(name).value_or(std::string("\xff"));
}

} // namespace

std::vector<folder_notice> read_notify_records(const void *buffer, std::size_t size,
                                               std::optional<std::string> &pending_old) {
  std::vector<folder_notice> notices;
  const auto flush_old = [&] {
    if (pending_old)
      notices.push_back({kind::moved_out, std::move(*pending_old), {}});
    pending_old.reset();
  };
  const auto *bytes = static_cast<const unsigned char *>(buffer);
  constexpr std::size_t header = offsetof(FILE_NOTIFY_INFORMATION, FileName);
  for (std::size_t at = 0; at + header <= size;) {
    FILE_NOTIFY_INFORMATION record;
    std::memcpy(&record, bytes + at, header);
    if (record.FileNameLength % sizeof(WCHAR) != 0 || at + header + record.FileNameLength > size)
      break;
    std::wstring wide(record.FileNameLength / sizeof(WCHAR), L'\0');
    std::memcpy(wide.data(), bytes + at + header, record.FileNameLength);
    std::string name = name_text(wide);
    switch (record.Action) {
    case FILE_ACTION_ADDED:
      flush_old();
      notices.push_back({kind::created, std::move(name), {}});
      break;
    case FILE_ACTION_REMOVED:
      flush_old();
      notices.push_back({kind::deleted, std::move(name), {}});
      break;
    case FILE_ACTION_RENAMED_OLD_NAME:
      flush_old();
      pending_old = std::move(name);
      break;
    case FILE_ACTION_RENAMED_NEW_NAME:
      if (pending_old) {
        notices.push_back({kind::renamed, std::move(*pending_old), std::move(name)});
        pending_old.reset();
      } else {
        notices.push_back({kind::moved_in, std::move(name), {}});
      }
      break;
    case FILE_ACTION_MODIFIED: // several for one write: the batch keeps one
      flush_old();
      notices.push_back({kind::changed, std::move(name), {}});
      break;
    default:
      flush_old();
      break;
    }
    if (record.NextEntryOffset == 0)
      break;
    at += record.NextEntryOffset;
  }
  return notices;
}

struct folder_watch::running {
  running(folder_watch &owner, std::string folder, HANDLE dir)
      : owner(owner), path(win32::system_path(folder)), dir(dir),
        batches(std::move(folder), owner.m_limits), buffer(notify_buffer_bytes / sizeof(DWORD)) {
    overlapped.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    stop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  }

  ~running() {
    if (thread.joinable()) {
      ::SetEvent(stop);
      thread.join();
    }
    if (reading) {
      ::CancelIoEx(dir, &overlapped);
      DWORD ignored = 0;
      ::GetOverlappedResult(dir, &overlapped, &ignored, TRUE);
    }
    ::CloseHandle(dir);
    if (overlapped.hEvent != nullptr)
      ::CloseHandle(overlapped.hEvent);
    if (stop != nullptr)
      ::CloseHandle(stop);
  }

  // Asks for the next buffer. The system keeps what changes from the first ask on, also
  // between two of them.
  result<void> read_next() {
    ::ResetEvent(overlapped.hEvent);
    reading = ::ReadDirectoryChangesW(dir, buffer.data(), notify_buffer_bytes, FALSE,
                                      watched_changes, nullptr, &overlapped, nullptr) != 0;
    if (!reading)
      return fail(os_error(static_cast<int>(::GetLastError())));
    return {};
  }

  void run() {
    std::optional<std::string> pending_old;
    for (;;) {
      // -1: no time limit
      long long wait = reading ? folder_check_ms : -1;
      if (const auto due = batches.due()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - clock::now());
        const long long until_due = std::max<long long>(left.count(), 0);
        wait = wait < 0 ? until_due : std::min(wait, until_due);
      }
      const HANDLE handles[] = {stop, overlapped.hEvent};
      const DWORD woke = ::WaitForMultipleObjects(reading ? 2 : 1, handles, FALSE,
                                                  wait < 0 ? INFINITE : static_cast<DWORD>(wait));
      if (woke == WAIT_OBJECT_0 || woke == WAIT_FAILED)
        return;
      if (woke == WAIT_OBJECT_0 + 1) {
        take_buffer(pending_old);
      } else if (reading && !folder_exists()) {
        ::CancelIoEx(dir, &overlapped);
        DWORD ignored = 0;
        ::GetOverlappedResult(dir, &overlapped, &ignored, TRUE);
        reading = false;
        pending_old.reset();
        batches.note({kind::overflow, {}, {}}, clock::now());
      }
      const auto now = clock::now();
      while (auto detail = batches.take_due(now))
        owner.m_send(std::move(*detail));
    }
  }

  void take_buffer(std::optional<std::string> &pending_old) {
    DWORD size = 0;
    const bool ok = ::GetOverlappedResult(dir, &overlapped, &size, FALSE) != 0;
    const DWORD error = ok ? 0 : ::GetLastError();
    reading = false;
    const auto now = clock::now();
    if (ok && size > 0) {
      for (const auto &notice : read_notify_records(buffer.data(), size, pending_old))
        batches.note(notice, now);
    } else {
      // An empty answer or ERROR_NOTIFY_ENUM_DIR: more changed than the buffer held.
      pending_old.reset();
      batches.note({kind::overflow, {}, {}}, now);
    }
    // The folder itself gone (or no longer readable): the page's rescan says so, and the watch
    // ends rather than ask again and again.
    if ((!ok && error != ERROR_NOTIFY_ENUM_DIR) || !folder_exists())
      return;
    if (!read_next())
      batches.note({kind::overflow, {}, {}}, now);
  }

  // Opened afresh, not asked for its attributes: a folder deleted while this watch holds it open
  // waits for the last handle to go (delete pending) and still answers those.
  [[nodiscard]] bool folder_exists() const {
    HANDLE probe = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (probe == INVALID_HANDLE_VALUE)
      return false;
    ::CloseHandle(probe);
    return true;
  }

  folder_watch &owner;
  std::wstring path;
  HANDLE dir;
  folder_change_batches batches;
  std::vector<DWORD> buffer; // DWORD-aligned, as the records must be
  OVERLAPPED overlapped{};
  HANDLE stop = nullptr;
  bool reading = false;
  std::thread thread;
};

folder_watch::folder_watch(event_sink send, batch_limits limits)
    : m_send(std::move(send)), m_limits(limits) {}

folder_watch::~folder_watch() {
  std::lock_guard lock(m_mutex);
  m_running.reset();
}

result<void> folder_watch::watch(const std::optional<std::string> &folder) {
  std::lock_guard lock(m_mutex);
  m_running.reset();
  if (!folder)
    return {};
  const auto failed = prefixed("Failed to watch folder: ");
  // Shared for deleting and renaming too: the watch never keeps the user from moving the folder.
  HANDLE dir =
      ::CreateFileW(win32::system_path(*folder).c_str(), FILE_LIST_DIRECTORY,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
  if (dir == INVALID_HANDLE_VALUE)
    return fail(failed(os_error(static_cast<int>(::GetLastError()))));
  auto watching = std::make_unique<running>(*this, *folder, dir);
  if (watching->overlapped.hEvent == nullptr || watching->stop == nullptr)
    return fail(failed(os_error(static_cast<int>(::GetLastError()))));
  if (auto asked = watching->read_next(); !asked)
    return fail(failed(asked.error()));
  watching->thread = std::thread([w = watching.get()] { w->run(); });
  m_running = std::move(watching);
  return {};
}

} // namespace meme::host
