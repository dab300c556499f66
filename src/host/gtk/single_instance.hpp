#pragma once

#include "core/result.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace meme::host {

// Where the program's one instance is found: its application id's name on the session bus, or,
// where there is no bus, a socket (and the lock beside it) in the user's runtime folder.
struct instance_place {
  std::string application_id;        // "com.nuonuo.app"
  bool use_bus = true;               // false: the socket alone
  std::filesystem::path runtime_dir; // for the socket and its lock
};

// Held by the first instance for its life: it owns the name and hears later starts.
class instance_owner {
public:
  virtual ~instance_owner() = default;
  // Lets go of the name while the program ends, so a start from now on becomes the program.
  virtual void release() = 0;
};

// Runs on the main context for each later start, to bring the window to the front.
using activation_handler = std::function<void()>;

// The session bus is used where one is known: $DBUS_SESSION_BUS_ADDRESS or the runtime folder's
// "bus" socket (never one started for us on demand).
[[nodiscard]] bool session_bus_known();

// Makes this process the program's one instance (an owner, whose handler hears later starts on
// the thread-default main context), or hands the start to the instance already running, which
// answered that its window came forward (nullptr). A running instance that ends meanwhile
// makes this one the first. Fails only when neither the bus nor the socket can be used.
[[nodiscard]] result<std::unique_ptr<instance_owner>>
claim_single_instance(const instance_place &place, activation_handler on_activate);

} // namespace meme::host
