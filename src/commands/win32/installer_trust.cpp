#include "commands/installer_trust.hpp"

#include "core/os_error.hpp"
#include "core/win32/utf16.hpp"

#include <windows.h>

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <cstdio>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace meme {

namespace {

std::string hex_code(LONG status) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(status));
  return text;
}

std::string why_untrusted(LONG status) {
  std::string why;
  switch (static_cast<HRESULT>(status)) {
  case TRUST_E_NOSIGNATURE:
  case TRUST_E_SUBJECT_FORM_UNKNOWN:
  case TRUST_E_PROVIDER_UNKNOWN:
    why = "it carries no Authenticode signature";
    break;
  case TRUST_E_BAD_DIGEST:
  case CRYPT_E_HASH_VALUE:
    why = "its content does not match its signature";
    break;
  case CERT_E_UNTRUSTEDROOT:
  case CERT_E_CHAINING:
  case CERT_E_UNTRUSTEDTESTROOT:
    why = "its certificate does not lead to a trusted root";
    break;
  case CERT_E_EXPIRED:
    why = "its certificate has expired";
    break;
  case CERT_E_REVOKED:
    why = "its certificate was revoked";
    break;
  case CERT_E_REVOCATION_FAILURE:
  case CRYPT_E_REVOCATION_OFFLINE:
    why = "whether its certificate was revoked could not be checked";
    break;
  case TRUST_E_EXPLICIT_DISTRUST:
    why = "its signer is distrusted on this computer";
    break;
  default:
    why = "Windows does not trust its signature";
    break;
  }
  return why + " (" + hex_code(status) + ")";
}

// The signer's subject, most specific part first, as Windows shows it: "CN=..., O=..., C=...".
std::string subject_of(PCCERT_CONTEXT certificate) {
  CERT_NAME_BLOB *name = &certificate->pCertInfo->Subject;
  const DWORD flags = CERT_X500_NAME_STR | CERT_NAME_STR_REVERSE_FLAG;
  const DWORD length = ::CertNameToStrW(X509_ASN_ENCODING, name, flags, nullptr, 0);
  if (length <= 1)
    return {};
  std::wstring text(length, L'\0');
  ::CertNameToStrW(X509_ASN_ENCODING, name, flags, text.data(), length);
  text.resize(length - 1);
  return win32::narrow(text);
}

// Checks the file under the system's Authenticode policy and reads its signer while the
// verification state is still open.
class trust_check {
public:
  // The open file is what is checked; the path only names it.
  explicit trust_check(const installer_file &file) : m_path(file.path().wstring()) {
    m_file.cbStruct = sizeof m_file;
    m_file.pcwszFilePath = m_path.c_str();
    m_file.hFile = reinterpret_cast<HANDLE>(file.handle());
    m_data.cbStruct = sizeof m_data;
    m_data.dwUIChoice = WTD_UI_NONE;
    // Every certificate below the root is checked for revocation; not knowing is a refusal.
    m_data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
    m_data.dwProvFlags = WTD_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT;
    m_data.dwUnionChoice = WTD_CHOICE_FILE;
    m_data.pFile = &m_file;
    m_data.dwStateAction = WTD_STATEACTION_VERIFY;
    m_status = ::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &m_action, &m_data);
  }
  ~trust_check() {
    m_data.dwStateAction = WTD_STATEACTION_CLOSE;
    ::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &m_action, &m_data);
  }
  trust_check(const trust_check &) = delete;
  trust_check &operator=(const trust_check &) = delete;

  [[nodiscard]] LONG status() const { return m_status; }

  [[nodiscard]] std::optional<std::string> signer_subject() const {
    CRYPT_PROVIDER_DATA *provider = ::WTHelperProvDataFromStateData(m_data.hWVTStateData);
    if (provider == nullptr)
      return std::nullopt;
    CRYPT_PROVIDER_SGNR *signer = ::WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0);
    if (signer == nullptr)
      return std::nullopt;
    CRYPT_PROVIDER_CERT *leaf = ::WTHelperGetProvCertFromChain(signer, 0);
    if (leaf == nullptr || leaf->pCert == nullptr)
      return std::nullopt;
    return subject_of(leaf->pCert);
  }

private:
  std::wstring m_path;
  GUID m_action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  WINTRUST_FILE_INFO m_file{};
  WINTRUST_DATA m_data{};
  LONG m_status = 0;
};

} // namespace

installer_file::~installer_file() {
  if (m_handle != closed)
    ::CloseHandle(reinterpret_cast<HANDLE>(m_handle));
}

result<installer_file> open_installer(const fs::path &installer) {
  // Shared for reading alone: until it is closed nobody writes, renames or deletes the file, so
  // the name starts the file that was checked.
  HANDLE handle = ::CreateFileW(installer.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    return fail(prefixed("cannot read it: ")(os_error(static_cast<int>(::GetLastError()))));
  installer_file file(installer, reinterpret_cast<std::intptr_t>(handle));
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return fail("it is not a regular file");
  return file;
}

result<void> verify_installer(const installer_file &installer, std::string_view publisher) {
  if (publisher.empty())
    return fail("this build has no publisher identity");
  const trust_check check(installer);
  if (check.status() != ERROR_SUCCESS)
    return fail(why_untrusted(check.status()));
  const auto subject = check.signer_subject();
  if (!subject)
    return fail("its signer could not be read");
  if (*subject != publisher)
    return fail("it was signed by \"" + *subject + "\", not by the publisher");
  return {};
}

result<void> verify_installer(const fs::path &installer, std::string_view publisher) {
  if (publisher.empty())
    return fail("this build has no publisher identity");
  auto file = open_installer(installer);
  if (!file)
    return fail(file.error());
  return verify_installer(file.value(), publisher);
}

result<void> make_startable(const installer_file &) {
  return {}; // a verified .exe needs nothing more
}

} // namespace meme
