#include "commands/installer_trust.hpp"

#include "core/os_error.hpp"
#include "core/signed_file.hpp"

namespace fs = std::filesystem;

namespace meme {

result<void> verify_installer(const fs::path &installer, std::string_view publisher) {
  if (publisher.empty())
    return fail("this build has no publisher key");
  const auto key = parse_public_key_hex(publisher);
  if (!key)
    return fail("this build's publisher key is not 64 hexadecimal digits");
  return verify_signed_file(installer, *key);
}

result<void> make_startable(const fs::path &installer) {
  std::error_code ec;
  fs::permissions(installer, fs::perms::owner_exec, fs::perm_options::add, ec);
  if (ec)
    return fail(os_error_text(ec.value()));
  return {};
}

} // namespace meme
