#pragma once

#include "core/result.hpp"

#include <windows.h>

#include <chrono>
#include <string>

namespace meme::host {

// How long a copy or a paste waits for another program to let go of the clipboard: clipboard
// history, remote desktop and clipboard managers hold it for tens of milliseconds at a time.
inline constexpr std::chrono::milliseconds clipboard_patience{1000};

// The clipboard opened by the calling thread, with a message-only window of that thread as its
// owner (EmptyClipboard gives ownership to the opening window; with none, SetClipboardData
// fails). Closed, and its window destroyed, when it goes; the data put on it stays.
class open_clipboard {
public:
  open_clipboard(const open_clipboard &) = delete;
  open_clipboard &operator=(const open_clipboard &) = delete;
  open_clipboard(open_clipboard &&other) noexcept;
  open_clipboard &operator=(open_clipboard &&) = delete;
  ~open_clipboard();

  [[nodiscard]] HWND owner() const { return m_owner; }

private:
  friend result<open_clipboard> open_clipboard_waiting(std::chrono::milliseconds patience);
  explicit open_clipboard(HWND owner) : m_owner(owner) {}
  HWND m_owner = nullptr;
};

// Opens the clipboard, trying again with growing pauses while another program holds it, for
// `patience` in all. Blocks: for workers, never the window's thread. The failure names the
// holder where the system tells it.
[[nodiscard]] result<open_clipboard>
open_clipboard_waiting(std::chrono::milliseconds patience = clipboard_patience);

// Who holds the clipboard open now, as the user knows the program: the file name of the
// process that owns the holding window, else that window's title; empty when nobody says.
[[nodiscard]] std::string clipboard_holder();

} // namespace meme::host
