#include "commands/apply_update.hpp"

#include "commands/installer_trust.hpp"
#include "commands/update_settings.hpp"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace meme {

namespace {
constexpr std::string_view refused = "Update file failed verification: ";
}

result<void> apply_update(app_handle &app, std::string_view publisher) {
  auto data_dir = app.app_data_dir();
  if (!data_dir)
    return fail("Failed to get app data dir: " + data_dir.error());
  const fs::path installer = data_dir.value() / "updates" / "update.exe";

  std::error_code ec;
  const auto status = fs::status(installer, ec);
  if (ec || !fs::exists(status))
    return fail("Update file not found");
  if (!fs::is_regular_file(status))
    return fail(std::string(refused) + "it is not a regular file");
  if (auto verified = verify_installer(installer, publisher); !verified)
    return fail(std::string(refused) + verified.error());

  if (auto ready = make_startable(installer); !ready)
    return fail("Failed to start installer: " + ready.error());
  return app.start_installer(installer);
}

result<void> apply_update(app_handle &app) {
  return apply_update(app, built_in_publisher());
}

} // namespace meme
