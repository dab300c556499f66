// meme-cmd NAME [JSON-ARGS]: runs one command as the application would and prints its result as
// JSON (a scan as records, not the page's listing), or its error.
#include "bridge/dispatcher.hpp"
#include "commands/update_settings.hpp"
#include "core/app_data_dir.hpp"
#include "core/native_path.hpp"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <iostream>

namespace {

class cli_app_handle final : public meme::app_handle {
public:
  meme::result<std::filesystem::path> app_data_dir() override {
    return meme::default_app_data_dir();
  }
  // No window here: the chooser answers as if dismissed.
  std::optional<std::string> pick_folder(const std::optional<std::string> &) override {
    return std::nullopt;
  }
  // Events go to stderr, one line each: "download_progress {...}".
  void send_event(std::string_view name, std::string detail_json) override {
    std::cerr << name << ' ' << detail_json << '\n';
  }
  // Never starts anything: a developer trying apply_update gets told what would have run.
  meme::result<void> start_installer(const meme::installer_file &installer) override {
    return meme::fail("meme-cmd does not start installers; verified: " +
                      meme::path_to_utf8(installer.path()));
  }
};

} // namespace

int main(int argc, char **argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: meme-cmd NAME [JSON-ARGS]\n";
    return 2;
  }
  auto args = nlohmann::json::parse(argc == 3 ? argv[2] : "{}", nullptr, false);
  if (args.is_discarded()) {
    std::cerr << "JSON-ARGS is not valid JSON\n";
    return 2;
  }

  // Lets the update commands be tried against a local server; the application reads no such
  // variable.
  if (const char *base_url = std::getenv("MEME_UPDATE_BASE_URL"))
    meme::use_update_base_url(base_url);

  cli_app_handle app;
  meme::worker_pool pool(1);
  meme::dispatcher dispatcher(app, pool);
  std::promise<meme::reply> answered;
  if (!dispatcher.dispatch(argv[1], std::move(args),
                           [&](meme::reply r) { answered.set_value(std::move(r)); })) {
    std::cerr << meme::unknown_command_text(argv[1]) << '\n';
    return 1;
  }
  auto reply = answered.get_future().get();
  (reply.ok ? std::cout : std::cerr) << reply.body << '\n';
  return reply.ok ? 0 : 1;
}
