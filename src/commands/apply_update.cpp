#include "commands/apply_update.hpp"

#include "commands/update_settings.hpp"
#include "core/os_error.hpp"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace meme {

namespace {
constexpr std::string_view refused = "Update file failed verification: ";
}

result<void> apply_update(app_handle &app, const std::optional<ed25519_public_key> &publisher_key) {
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
  if (!publisher_key)
    return fail(std::string(refused) + "this build has no publisher key");
  if (auto verified = verify_signed_file(installer, *publisher_key); !verified)
    return fail(std::string(refused) + verified.error());

  fs::permissions(installer, fs::perms::owner_exec, fs::perm_options::add, ec);
  if (ec)
    return fail("Failed to start installer: " + os_error_text(ec.value()));
  return app.start_installer(installer);
}

result<void> apply_update(app_handle &app) {
  return apply_update(app, built_in_publisher_key());
}

} // namespace meme
