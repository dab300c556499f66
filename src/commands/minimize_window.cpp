#include "commands/minimize_window.hpp"

namespace meme {

result<void> minimize_window(app_handle &app) {
  return app.minimize_window();
}

} // namespace meme
