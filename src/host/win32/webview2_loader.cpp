#include "host/win32/webview2_loader.hpp"

#include "host/win32/com_support.hpp"

#include <optional>
#include <system_error>

namespace meme::host {

using namespace webview2;

namespace {

constexpr const wchar_t *client_state_key = L"Microsoft\\EdgeUpdate\\ClientState\\";

// EdgeUpdate's product ids of the channels that carry the client DLL: the WebView2 runtime
// (Stable), then Edge Beta, Dev and Canary.
constexpr const wchar_t *channel_ids[] = {
    L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}",
    L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}",
    L"{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}",
    L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}",
};

std::optional<std::wstring> registry_text(HKEY root, const std::wstring &key, const wchar_t *name) {
  DWORD bytes = 0;
  if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) !=
          ERROR_SUCCESS ||
      bytes < sizeof(wchar_t))
    return std::nullopt;
  std::wstring text(bytes / sizeof(wchar_t), L'\0');
  if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ, nullptr, text.data(), &bytes) !=
      ERROR_SUCCESS)
    return std::nullopt;
  text.resize(wcsnlen(text.c_str(), text.size()));
  return text;
}

bool is_file(const std::filesystem::path &path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

std::filesystem::path program_folder() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length < name.size()) {
      name.resize(length);
      break;
    }
    name.resize(name.size() * 2);
  }
  return std::filesystem::path(name).parent_path();
}

// Our options: AreBrowserExtensionsEnabled answers FALSE. The runtime asks for the version it
// must be compatible with; the oldest runtime that has every interface this host declares.
class environment_options final
    : public com_object<ICoreWebView2EnvironmentOptions, ICoreWebView2EnvironmentOptions6> {
public:
  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR *value) override {
    return text(m_arguments, value);
  }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
    m_arguments = optional_text(value);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR *value) override { return text(m_language, value); }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override {
    m_language = optional_text(value);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR *value) override {
    return text(m_target_version, value);
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
    m_target_version = optional_text(value);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL *allow) override {
    return flag(m_single_sign_on, allow);
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override {
    m_single_sign_on = allow;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_AreBrowserExtensionsEnabled(BOOL *value) override {
    return flag(m_extensions, value);
  }
  HRESULT STDMETHODCALLTYPE put_AreBrowserExtensionsEnabled(BOOL value) override {
    m_extensions = value;
    return S_OK;
  }

private:
  static std::optional<std::wstring> optional_text(LPCWSTR value) {
    return value != nullptr ? std::optional<std::wstring>(value) : std::nullopt;
  }
  // A string that was never set is answered as null: the runtime reads "" as a value.
  static HRESULT text(const std::optional<std::wstring> &value, LPWSTR *out) {
    if (out == nullptr)
      return E_POINTER;
    *out = value ? co_string(*value) : nullptr;
    return *out != nullptr || !value ? S_OK : E_OUTOFMEMORY;
  }
  static HRESULT flag(BOOL value, BOOL *out) {
    if (out == nullptr)
      return E_POINTER;
    *out = value;
    return S_OK;
  }

  std::optional<std::wstring> m_arguments;
  std::optional<std::wstring> m_language;
  std::optional<std::wstring> m_target_version = L"86.0.616.0";
  BOOL m_single_sign_on = FALSE;
  BOOL m_extensions = FALSE;
};

} // namespace

std::vector<std::filesystem::path> runtime_client_candidates() {
  std::vector<std::filesystem::path> found;
  for (const wchar_t *channel : channel_ids) {
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
      for (const wchar_t *view : {L"SOFTWARE\\WOW6432Node\\", L"SOFTWARE\\"}) {
        const std::wstring key = std::wstring(view) + client_state_key + channel;
        if (auto folder = registry_text(root, key, L"EBWebView"))
          found.push_back(std::filesystem::path(*folder) / L"EBWebView" / L"x64" /
                          L"EmbeddedBrowserWebView.dll");
      }
    }
  }
  return found;
}

std::optional<std::filesystem::path> installed_runtime_client() {
  for (auto &candidate : runtime_client_candidates()) {
    if (is_file(candidate))
      return candidate;
  }
  return std::nullopt;
}

ICoreWebView2EnvironmentOptions *new_environment_options() {
  return new environment_options();
}

environment_start
start_environment(const std::filesystem::path &user_data_folder,
                  ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler *handler) {
  com_ptr<ICoreWebView2EnvironmentOptions> options(new_environment_options());
  // Full paths only: a DLL of that name elsewhere on the search path is never loaded.
  if (auto client = installed_runtime_client()) {
    if (HMODULE dll = LoadLibraryExW(client->c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)) {
      auto create = reinterpret_cast<create_environment_internal>(reinterpret_cast<void (*)()>(
          GetProcAddress(dll, "CreateWebViewEnvironmentWithOptionsInternal")));
      if (create != nullptr)
        return {true, create(true, 0, user_data_folder.c_str(), options.get(), handler)};
    }
  }
  const auto loader = program_folder() / L"WebView2Loader.dll";
  if (is_file(loader)) {
    if (HMODULE dll = LoadLibraryExW(loader.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)) {
      auto create = reinterpret_cast<create_environment_with_options>(reinterpret_cast<void (*)()>(
          GetProcAddress(dll, "CreateCoreWebView2EnvironmentWithOptions")));
      if (create != nullptr) {
        const HRESULT started = create(nullptr, user_data_folder.c_str(), options.get(), handler);
        // The loader's own answer when it finds no runtime either.
        return {started != HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), started};
      }
    }
  }
  return {false, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)};
}

} // namespace meme::host
