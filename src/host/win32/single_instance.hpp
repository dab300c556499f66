#pragma once

#include "core/result.hpp"

#include <windows.h>

#include <memory>

namespace meme::host {

// The message a later start sends the running window (registered, the same in every process):
// the window comes forward, shown and restored, and answers activation_answer.
[[nodiscard]] UINT activation_message();
inline constexpr LRESULT activation_answer = 0x6d656d65;

// Held by the first instance for its life: a named mutex, the user's own ("Local\" and the
// user's name: one per user and session).
class instance_owner {
public:
  explicit instance_owner(HANDLE mutex) : m_mutex(mutex) {}
  ~instance_owner() { release(); }
  instance_owner(const instance_owner &) = delete;
  instance_owner &operator=(const instance_owner &) = delete;
  // Lets go of the mutex while the program ends, so a start from now on becomes the program.
  void release();

private:
  HANDLE m_mutex;
};

// Makes this process the program's one instance (an owner), or hands the start to the running
// one: its window of class `window_class`, allowed to come to the foreground, answered that it
// came forward (nullptr). A first instance that has not made its window yet, or is ending, is
// waited for. Fails only when the mutex cannot be made or the running window never answers.
[[nodiscard]] result<std::unique_ptr<instance_owner>>
claim_single_instance(const wchar_t *window_class);

} // namespace meme::host
