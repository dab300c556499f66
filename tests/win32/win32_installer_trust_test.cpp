#include "commands/apply_update.hpp"
#include "commands/installer_trust.hpp"
#include "core/file_io.hpp"
#include "core/win32/utf16.hpp"

#include "fake_app_handle.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <wincrypt.h>

#include <cstdlib>
#include <optional>
#include <thread>

namespace fs = std::filesystem;
using namespace meme;
using namespace meme::testing_support;

namespace {

// Made by make_signed_files.sh before the test runs; ctest names the folder.
fs::path signed_files() {
  const char *dir = std::getenv("MEME_SIGNED_FILES");
  return dir == nullptr ? fs::path() : fs::path(win32::widen(dir));
}

constexpr const char *publisher = "CN=Nuonuo Test Publisher, O=Nuonuo Test, C=CN";

// Trusts the throwaway publisher's own certificate as a root for as long as it lives.
class trusted_root {
public:
  explicit trusted_root(const fs::path &certificate) {
    const std::string der = read_file(certificate);
    m_store =
        ::CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
    if (m_store == nullptr ||
        !::CertAddEncodedCertificateToStore(
            m_store, X509_ASN_ENCODING, reinterpret_cast<const BYTE *>(der.data()),
            static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING, &m_added))
      ADD_FAILURE() << "the test root could not be added: " << ::GetLastError();
  }
  ~trusted_root() {
    if (m_added != nullptr)
      ::CertDeleteCertificateFromStore(m_added); // frees the context too
    if (m_store != nullptr)
      ::CertCloseStore(m_store, 0);
  }

private:
  HCERTSTORE m_store = nullptr;
  PCCERT_CONTEXT m_added = nullptr;
};

// Every test trusts the throwaway publisher as a root, as a real publisher's chain is trusted.
// Wine accepts a signature whatever its root, so there only the subject tells signers apart;
// Windows refuses foreign.exe for its root already.
class InstallerTrust : public ::testing::Test {
protected:
  void SetUp() override {
    if (dir.empty())
      GTEST_SKIP() << "MEME_SIGNED_FILES is not set (tests/win32/make_signed_files.sh makes it)";
    root.emplace(dir / "publisher.cer");
  }
  const fs::path dir = signed_files();
  std::optional<trusted_root> root;
};

TEST_F(InstallerTrust, AcceptsOnlyAnIntactSignatureOfThePublisher) {
  struct trust_case {
    const char *file;
    const char *subject;
    const char *refusal; // nullptr: accepted; otherwise how the reason starts
  };
  const trust_case cases[] = {
      {"signed.exe", publisher, nullptr},
      {"signed.exe", "CN=Nuonuo Test Publisher",
       "it was signed by \"CN=Nuonuo Test Publisher, O=Nuonuo Test, C=CN\", not by the publisher"},
      {"signed.exe", "CN=nuonuo test publisher, O=Nuonuo Test, C=CN", "it was signed by"},
      {"signed.exe", "", "this build has no publisher identity"},
      {"foreign.exe", publisher, ""},
      {"tampered.exe", publisher, "its content does not match its signature (0x80096010)"},
      {"unsigned.exe", publisher, "it carries no Authenticode signature (0x800B0100)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.file) + " / " + c.subject);
    auto verified = verify_installer(dir / c.file, c.subject);
    if (c.refusal == nullptr) {
      EXPECT_TRUE(verified) << verified.error();
    } else {
      ASSERT_FALSE(verified);
      EXPECT_TRUE(verified.error().message.starts_with(c.refusal)) << verified.error();
    }
  }
}

TEST_F(InstallerTrust, ApplyUpdateStartsNothingItRefused) {
  temp_dir data;
  fake_app_handle app(data.path());
  EXPECT_EQ(apply_update(app, publisher).error().message, "Update file not found");
  fs::create_directories(data / "updates");
  for (const char *file : {"unsigned.exe", "tampered.exe", "foreign.exe"}) {
    SCOPED_TRACE(file);
    fs::copy_file(dir / file, data / "updates/update.exe", fs::copy_options::overwrite_existing);
    auto outcome = apply_update(app, publisher);
    ASSERT_FALSE(outcome);
    EXPECT_TRUE(outcome.error().message.starts_with("Update file failed verification: "))
        << outcome.error();
    EXPECT_TRUE(fs::exists(data / "updates/update.exe"));
  }
  EXPECT_TRUE(app.started.empty());

  fs::copy_file(dir / "signed.exe", data / "updates/update.exe",
                fs::copy_options::overwrite_existing);
  auto outcome = apply_update(app, publisher);
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(app.started, std::vector<fs::path>{data / "updates/update.exe"});
}

TEST_F(InstallerTrust, NothingTakesTheInstallersPlaceBetweenItsCheckAndItsStart) {
  temp_dir data;
  fake_app_handle app(data.path());
  const fs::path installer = data / "updates/update.exe", download = data / "update_temp.exe";
  fs::create_directories(installer.parent_path());
  fs::copy_file(dir / "signed.exe", installer);
  fs::copy_file(dir / "unsigned.exe", download);
  result<void> renamed, removed;
  HANDLE written = nullptr;
  app.start_hook = [&](const installer_file &) {
    // What a download finishing now, or anyone else, would do to the checked file.
    std::thread([&] {
      renamed = rename_replacing(download, installer);
      removed = remove_file(installer);
      written = ::CreateFileW(installer.c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }).join();
    return result<void>{};
  };
  auto outcome = apply_update(app, publisher);
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_FALSE(renamed);
  EXPECT_FALSE(removed);
  EXPECT_EQ(written, INVALID_HANDLE_VALUE);
  if (written != INVALID_HANDLE_VALUE)
    ::CloseHandle(written);
  EXPECT_TRUE(read_file(installer) == read_file(dir / "signed.exe"));
  EXPECT_TRUE(rename_replacing(download, installer)) << "free again once the apply is over";
}

} // namespace
