#pragma once

#include "core/os_error.hpp"
#include "core/result.hpp"

#include <windows.h>

#include <objbase.h>

#include <cstdio>
#include <memory>
#include <string>

namespace meme::win32 {

template <typename T> struct com_release {
  void operator()(T *p) const { p->Release(); }
};
// Owns one reference to a COM object.
template <typename T> using com_ptr = std::unique_ptr<T, com_release<T>>;

// A single-threaded apartment for the life of the object, on a thread whose COM state is this
// code's own (the shell's dialogs and file operations want one).
struct com_apartment {
  com_apartment()
      : ok(SUCCEEDED(
            ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
  ~com_apartment() {
    if (ok)
      ::CoUninitialize();
  }
  com_apartment(const com_apartment &) = delete;
  com_apartment &operator=(const com_apartment &) = delete;
  bool ok;
};

// A failed HRESULT as an error: the system's code and text where it wraps one, else `what` and
// the HRESULT in hex.
[[nodiscard]] inline error_info hresult_error(HRESULT hr, const std::string &what) {
  if (HRESULT_FACILITY(hr) == FACILITY_WIN32)
    return os_error(static_cast<int>(HRESULT_CODE(hr)));
  char code[32];
  std::snprintf(code, sizeof code, " (HRESULT 0x%08lX)", static_cast<unsigned long>(hr));
  return {static_cast<int>(hr), what + code};
}

} // namespace meme::win32
