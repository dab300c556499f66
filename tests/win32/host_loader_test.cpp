// The Windows host's own WebView2 loader: where it looks for the runtime, what it does when
// there is none, and the options it hands over.

#include "fake_webview2.hpp"

#include "host/win32/webview2_loader.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace meme::testing_support {
namespace {

using meme::win32::installed_runtime_client;
using meme::win32::runtime_client_candidates;

constexpr const wchar_t *per_user_key =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

TEST(loader_test, InterfaceIdsAreReadAsPublished) {
  constexpr GUID unknown = guid("00000000-0000-0000-C000-000000000046");
  EXPECT_TRUE(IsEqualIID(unknown, IID_IUnknown));
  constexpr GUID stream = guid("0000000c-0000-0000-c000-000000000046");
  EXPECT_TRUE(IsEqualIID(stream, IID_IStream));
}

// A per-user registration pointing at a folder of the test's, removed afterwards.
class registered_runtime : public ::testing::Test {
protected:
  registered_runtime() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    folder = std::filesystem::path(temp) /
             (L"meme_runtime_" + std::to_wstring(GetCurrentProcessId()) + L" 运行时");
    std::filesystem::create_directories(folder / L"EBWebView" / L"x64");
    const std::wstring value = folder.wstring();
    RegSetKeyValueW(HKEY_CURRENT_USER, per_user_key, L"EBWebView", REG_SZ, value.c_str(),
                    static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }
  ~registered_runtime() override {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, per_user_key, L"EBWebView");
    std::error_code error;
    std::filesystem::remove_all(folder, error);
  }
  std::filesystem::path client() const {
    return folder / L"EBWebView" / L"x64" / L"EmbeddedBrowserWebView.dll";
  }
  std::filesystem::path folder;
};

TEST_F(registered_runtime, TheClientDllIsFoundOnlyWhereTheRegistrationPointsAndItExists) {
  const auto candidates = runtime_client_candidates();
  EXPECT_NE(std::find(candidates.begin(), candidates.end(), client()), candidates.end());
  EXPECT_NE(installed_runtime_client(), client()); // registered, but not installed there

  std::ofstream(client(), std::ios::binary) << "MZ";
  EXPECT_EQ(installed_runtime_client(), client());
}

TEST(loader_test, WithoutARuntimeNothingStartsAndNoHandlerIsCalled) {
  if (installed_runtime_client())
    GTEST_SKIP() << "a WebView2 runtime is installed here";
  int called = 0;
  auto handler =
      meme::win32::make_callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
          [&](HRESULT, ICoreWebView2Environment *) {
            ++called;
            return S_OK;
          });
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const auto started = meme::win32::start_environment(temp, handler.get());
  EXPECT_FALSE(started.runtime_found);
  EXPECT_TRUE(FAILED(started.result));
  pump_pending();
  EXPECT_EQ(called, 0);
}

TEST(loader_test, TheOptionsTurnBrowserExtensionsOffAndNameACompatibleVersion) {
  com_ptr<ICoreWebView2EnvironmentOptions> options(meme::win32::new_environment_options());
  auto extensions = options.as<ICoreWebView2EnvironmentOptions6>();
  ASSERT_TRUE(extensions);
  BOOL enabled = TRUE;
  ASSERT_EQ(extensions->get_AreBrowserExtensionsEnabled(&enabled), S_OK);
  EXPECT_EQ(enabled, FALSE);

  LPWSTR version = nullptr;
  ASSERT_EQ(options->get_TargetCompatibleBrowserVersion(&version), S_OK);
  EXPECT_FALSE(meme::win32::take_co_string(version).empty());
  for (auto get : {&ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments,
                   &ICoreWebView2EnvironmentOptions::get_Language}) {
    LPWSTR text = nullptr;
    ASSERT_EQ((options.get()->*get)(&text), S_OK);
    ASSERT_NE(text, nullptr); // an empty string, never null
    EXPECT_TRUE(meme::win32::take_co_string(text).empty());
  }
  EXPECT_FALSE(options.as<ICoreWebView2Environment>());
}

} // namespace
} // namespace meme::testing_support
