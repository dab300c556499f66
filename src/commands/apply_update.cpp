#include "commands/apply_update.hpp"

#include "commands/installer_trust.hpp"
#include "commands/update_files.hpp"
#include "commands/update_settings.hpp"

#include <filesystem>
#include <mutex>
#include <system_error>

namespace fs = std::filesystem;

namespace meme {

namespace {
constexpr std::string_view refused = "Update file failed verification: ";
}

result<void> apply_update(app_handle &app, std::string_view publisher) {
  auto data_dir = app.app_data_dir().transform_error(prefixed("Failed to get app data dir: "));
  if (!data_dir)
    return failure{data_dir.error()};
  const fs::path path = data_dir.value() / "updates" / "update.exe";

  // Failing at once tells the page more than waiting behind a download that may take minutes.
  std::lock_guard one_apply(update_files::apply);
  std::unique_lock no_download(update_files::download, std::try_to_lock);
  if (!no_download)
    return fail(download_running_text);

  std::error_code ec;
  const auto status = fs::status(path, ec);
  if (ec || !fs::exists(status))
    return fail("Update file not found");
  if (!fs::is_regular_file(status))
    return fail(std::string(refused) + "it is not a regular file");
  // Checked and started through one open file: a name can be renamed over in between.
  auto installer = open_installer(path).transform_error(prefixed(refused));
  if (!installer)
    return failure{installer.error()};
  return verify_installer(installer.value(), publisher)
      .transform_error(prefixed(refused))
      .and_then([&] {
        return make_startable(installer.value())
            .transform_error(prefixed("Failed to start installer: "));
      })
      .and_then([&] { return app.start_installer(installer.value()); });
}

result<void> apply_update(app_handle &app) {
  return apply_update(app, built_in_publisher());
}

} // namespace meme
