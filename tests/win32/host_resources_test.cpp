// The Windows host's stored pages and asset URLs, served through a fake web view's
// WebResourceRequested: the answers, their types and statuses, and what is refused.

#include "fake_webview2.hpp"

#include "bridge/worker_pool.hpp"
#include "core/app_data_dir.hpp"
#include "core/file_io.hpp"
#include "core/win32/utf16.hpp"
#include "host/win32/ui_queue.hpp"
#include "host/win32/web_resources.hpp"
#include "media/thumbnail.hpp"
#include "picture_files.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>

namespace meme::testing_support {
namespace {

using meme::win32::narrow;
using meme::win32::widen;

// Brotli-compressed with the brotli tool, as the build embeds the page.
constexpr std::array<unsigned char, 21> index_html{0x1f, 0x22, 0x00, 0xf8, 0xa5, 0x5e, 0x78,
                                                   0x7a, 0x90, 0x42, 0x28, 0x11, 0x46, 0x37,
                                                   0x80, 0x81, 0x0a, 0x41, 0x38, 0x8d, 0x0b};
constexpr std::array<unsigned char, 25> app_js{0x0f, 0x0a, 0x80, 0x63, 0x6f, 0x6e, 0x73, 0x6f, 0x6c,
                                               0x65, 0x2e, 0x6c, 0x6f, 0x67, 0x28, 0x27, 0xe8, 0xa1,
                                               0xa8, 0xe6, 0x83, 0x85, 0x27, 0x29, 0x03};
constexpr std::array<unsigned char, 19> style_css{0x0f, 0x07, 0x80, 0x62, 0x6f, 0x64, 0x79,
                                                  0x7b, 0x63, 0x6f, 0x6c, 0x6f, 0x72, 0x3a,
                                                  0x72, 0x65, 0x64, 0x7d, 0x03};
constexpr std::string_view index_text = "<!doctype html><title>start</title>";
constexpr std::string_view app_text = "console.log('表情')";
constexpr std::string_view style_text = "body{color:red}";

const stored_page pages[] = {
    {"/index.html", index_html, index_text.size()},
    {"/assets/app-1a2b.js", app_js, app_text.size()},
    {"/assets/style-3c4d.css", style_css, style_text.size()},
};

// encodeURIComponent of the page, on UTF-8.
std::wstring encode_uri_component(std::string_view utf8) {
  constexpr std::string_view kept = "-_.!~*'()";
  std::string out;
  for (unsigned char c : utf8) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
        kept.find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else {
      constexpr char hex[] = "0123456789ABCDEF";
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return widen(out);
}

class WebResources : public ::testing::Test {
protected:
  WebResources() { meme::host::install_web_resources(view.get(), environment.get(), ui, table); }

  // The response to one request, once the host has finished it.
  com_ptr<fake_response> request(const std::wstring &uri) {
    auto args = make_fake<fake_resource_args>(uri);
    view->web_resource_requested->Invoke(view.get(), args.get());
    if (args->deferral) {
      EXPECT_TRUE(pump_until([&] { return args->deferral->completed == 1; }));
    }
    return args->response;
  }

  std::span<const stored_page> table = pages;
  meme::host::ui_queue ui;
  com_ptr<fake_view> view = make_fake<fake_view>();
  com_ptr<fake_environment> environment = make_fake<fake_environment>();
};

TEST_F(WebResources, BothOriginsAreHandedToTheHost) {
  EXPECT_EQ(view->filters,
            (std::vector<std::wstring>{L"http://app.localhost/*", L"http://asset.localhost/*"}));
  EXPECT_EQ(view->filter_contexts, (std::vector<web_resource_context>{web_resource_context_all,
                                                                      web_resource_context_all}));
}

TEST_F(WebResources, StoredPagesFollowTheFallbackRules) {
  struct page_case {
    const wchar_t *uri;
    std::string_view body, type;
  };
  const page_case cases[] = {
      {L"http://app.localhost/", index_text, "text/html; charset=utf-8"},
      {L"http://app.localhost/index.html", index_text, "text/html; charset=utf-8"},
      {L"http://app.localhost/tags", index_text, "text/html; charset=utf-8"},
      {L"http://app.localhost/gallery/", index_text, "text/html; charset=utf-8"},
      {L"http://app.localhost/assets/app-1a2b.js", app_text, "text/javascript; charset=utf-8"},
      {L"http://app.localhost/assets/app-1a2b.js?v=2#top", app_text,
       "text/javascript; charset=utf-8"},
      {L"http://app.localhost/assets/style-3c4d.css", style_text, "text/css; charset=utf-8"},
      {L"http://app.localhost/assets/missing-0000.js", index_text, "text/html; charset=utf-8"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(narrow(c.uri));
    auto response = request(c.uri);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->reason, L"OK");
    EXPECT_EQ(response->body, c.body);
    EXPECT_EQ(response->headers, L"Content-Type: " + widen(c.type));
  }
}

TEST_F(WebResources, AProgramWithoutAStartPageAnswers404) {
  table = std::span<const stored_page>(pages + 1, 2);
  view = make_fake<fake_view>();
  meme::host::install_web_resources(view.get(), environment.get(), ui, table);
  auto response = request(L"http://app.localhost/tags");
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 404);
}

TEST_F(WebResources, RequestsOfOtherOriginsAreLeftToTheView) {
  for (const wchar_t *uri : {L"https://example.com/", L"http://app.localhost.example.com/x"}) {
    SCOPED_TRACE(narrow(uri));
    EXPECT_FALSE(request(uri));
  }
}

// A photo-like picture: smooth gradients.
rgba_image photo(std::uint32_t width, std::uint32_t height) {
  rgba_image image{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t *p = &image.pixels[(std::size_t{y} * width + x) * 4];
      p[0] = static_cast<std::uint8_t>(x * 255 / width);
      p[1] = static_cast<std::uint8_t>(y * 255 / height);
      p[2] = 90;
      p[3] = 255;
    }
  return image;
}

class LocalFiles : public WebResources {
protected:
  LocalFiles() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    folder = std::filesystem::path(temp) /
             (L"meme_host_" + std::to_wstring(GetCurrentProcessId()) + L" 表情 包");
    std::filesystem::create_directories(folder / L"子 文件夹");
    write(L"猫.png", "\x89PNG fake");
    write(L"50%#.GIF", "GIF89a");
    write(L"noext", "bytes");
  }
  ~LocalFiles() override {
    std::error_code error;
    std::filesystem::remove_all(folder, error);
  }
  void write(const std::wstring &name, std::string_view bytes) {
    std::ofstream(folder / name, std::ios::binary) << bytes;
  }
  // The URL the page makes for a path (localFileUrl).
  static std::wstring asset_url(const std::filesystem::path &path) {
    return L"http://asset.localhost/" + encode_uri_component(narrow(path.wstring()));
  }
  std::filesystem::path folder;
};

TEST_F(LocalFiles, PicturesAreServedWithTheirTypeToThePageOrigin) {
  struct file_case {
    const wchar_t *name;
    std::string_view body, type;
  };
  const file_case cases[] = {
      {L"猫.png", "\x89PNG fake", "image/png"},
      {L"50%#.GIF", "GIF89a", "image/gif"},
      {L"noext", "bytes", "application/octet-stream"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(narrow(c.name));
    auto response = request(asset_url(folder / c.name));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->body, c.body);
    EXPECT_EQ(response->headers, L"Content-Type: " + widen(c.type) +
                                     L"\r\nAccess-Control-Allow-Origin: http://app.localhost");
  }
}

TEST_F(LocalFiles, PicturesPastThreeHundredUnitsAreServed) {
  std::filesystem::path deep = folder;
  while (deep.wstring().size() < 300)
    deep /= std::wstring(60, L'y');
  ASSERT_TRUE(make_directories(deep));
  const auto picture = deep / L"猫_taged_开心.png";
  ASSERT_TRUE(replace_file_atomically(picture, "\x89PNG long"));
  auto response = request(asset_url(picture));
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->body, "\x89PNG long");
}

TEST_F(LocalFiles, WhatIsNotAPictureFileIsAnsweredAtOnceUnread) {
  std::filesystem::create_directory(folder / L"d.png");
  write(L"empty.png", "");
  write(L"t.jpg", "a note, not a picture\n");
  {
    // Sparse where the file system allows: a terabyte named as a picture.
    HANDLE huge = CreateFileW((folder / L"huge.png").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(huge, INVALID_HANDLE_VALUE);
    LARGE_INTEGER end{};
    end.QuadPart = std::int64_t{1} << 40;
    EXPECT_TRUE(SetFilePointerEx(huge, end, nullptr, FILE_BEGIN) && SetEndOfFile(huge));
    CloseHandle(huge);
  }
  struct entry_case {
    std::filesystem::path path;
    int status;
    std::string_view body;
  };
  const entry_case cases[] = {
      {folder / L"狗.png", 404, "Not found"}, // deleted after the scan listed it
      {folder / L"子 文件夹", 403, "Forbidden"},
      {folder / L"d.png", 403, "Forbidden"},
      {folder / L"huge.png", 413, "Too large"},
      {folder / L"empty.png", 200, ""},
      {folder / L"t.jpg", 200, "a note, not a picture\n"},
      {L"Z:\\dev\\zero", 403, "Forbidden"},
  };
  for (const auto &c : cases)
    // as the preview and as the grid ask, also for a picture written since ("v")
    for (const wchar_t *query : {L"", L"?thumb", L"?v=3", L"?thumb&v=3"}) {
      SCOPED_TRACE(narrow(c.path.wstring() + query));
      auto response = request(asset_url(c.path) + query);
      ASSERT_TRUE(response);
      EXPECT_EQ(response->status, c.status);
      EXPECT_EQ(response->body, c.body);
      EXPECT_TRUE(
          response->headers.ends_with(L"Access-Control-Allow-Origin: http://app.localhost"));
    }
}

TEST_F(LocalFiles, TheGridGetsThumbnailsOfBigPicturesKeptInTheLocalAppDataFolder) {
  write(L"照片.jpg", jpeg_rgb(photo(1200, 900)));
  write(L"跳舞.gif", "GIF89a\xb0\x04\xb0\x04"); // claims 1200 x 1200: never thumbnailed
  const auto dir = default_thumbnail_dir();
  ASSERT_TRUE(dir) << dir.error();
  EXPECT_EQ(dir.value().parent_path().filename(), L"com.nuonuo.app");
  const auto cached = media::thumbnail_file(
      dir.value(), media::thumbnail_uri(narrow((folder / L"照片.jpg").wstring())));
  ASSERT_TRUE(cached) << cached.error();
  std::error_code error;
  std::filesystem::remove(cached.value(), error);

  auto response = request(asset_url(folder / L"照片.jpg") + L"?thumb");
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 200);
  EXPECT_TRUE(response->headers.starts_with(L"Content-Type: image/png\r\n"));
  auto thumbnail = media::decode_png(response->body);
  ASSERT_TRUE(thumbnail) << thumbnail.error();
  EXPECT_EQ(thumbnail.value().width, 256u);
  EXPECT_EQ(thumbnail.value().height, 192u);
  EXPECT_EQ(read_file(cached.value()), response->body);
  std::filesystem::remove(cached.value(), error);

  response = request(asset_url(folder / L"照片.jpg")); // the preview: the picture itself
  ASSERT_TRUE(response);
  EXPECT_EQ(response->body, read_file(folder / L"照片.jpg"));
  response = request(asset_url(folder / L"跳舞.gif") + L"?thumb");
  ASSERT_TRUE(response);
  EXPECT_EQ(response->body, "GIF89a\xb0\x04\xb0\x04");
  EXPECT_TRUE(response->headers.starts_with(L"Content-Type: image/gif\r\n"));
}

TEST_F(LocalFiles, PicturesAreNotQueuedBehindBusyCommands) {
  // Every worker of the commands' pool is held, as by a scan of a slow share.
  meme::worker_pool commands{1};
  std::promise<void> release;
  auto held = release.get_future().share();
  commands.submit([held] { held.wait(); });
  view = make_fake<fake_view>();
  meme::host::install_web_resources(view.get(), environment.get(), ui, table);
  auto response = request(asset_url(folder / L"猫.png"));
  release.set_value();
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->body, "\x89PNG fake");
}

TEST_F(LocalFiles, PathsThatMustNotBeServedAreRefused) {
  const std::wstring in_folder = encode_uri_component(narrow(folder.wstring()));
  const std::wstring refused[] = {
      // a ".." component, however it is written
      in_folder + L"%5C..%5C" + encode_uri_component(narrow(folder.filename().wstring())) +
          L"%5C%E7%8C%AB.png",
      in_folder + L"%2F..%2Fx.png",
      L"..%5Cx.png",
      // a NUL byte cuts the name the system would see
      in_folder + L"%5C%E7%8C%AB.png%00.txt",
      // no file name
      in_folder + L"%5C",
      L"",
      // the device namespace
      L"%5C%5C.%5Cpipe%5Cx",
  };
  for (const auto &encoded : refused) {
    SCOPED_TRACE(narrow(encoded));
    auto response = request(L"http://asset.localhost/" + encoded);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 403);
  }
}

// The runtime may read a response's stream by way of the thread that made it (the window's)
// unless the stream is agile: pictures up to the cap come from memory, read on a reader; larger
// ones from an agile stream, which the runtime reads on a thread of its own.
TEST_F(LocalFiles, APictureIsAnsweredFromMemoryUpToTheCapAndAboveItFromAnAgileStream) {
  const std::string small(1000, 's');
  std::string large(meme::host::in_memory_answer_bytes + 1, 'l');
  large.replace(0, 6, "GIF89a");
  write(L"small.gif", small);
  write(L"large.gif", large);
  for (const wchar_t *query : {L"", L"?thumb"}) {
    SCOPED_TRACE(narrow(query));
    auto response = request(asset_url(folder / L"large.gif") + query);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    EXPECT_TRUE(response->agile);
    EXPECT_TRUE(response->body == large);
    response = request(asset_url(folder / L"small.gif") + query);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->body, small);
  }
}

TEST_F(LocalFiles, AnOpenFileUpToTheCapIsReadIntoTheAnswer) {
  write(L"five.gif", "GIF89");
  struct cap_case {
    std::uint64_t cap;
    bool in_memory;
  };
  for (const cap_case c : {cap_case{5, true}, cap_case{4, false}}) {
    SCOPED_TRACE(c.cap);
    auto answer = meme::host::read_into_memory(
        meme::asset_answer({narrow((folder / L"five.gif").wstring()), false}), c.cap);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.file.is_open(), !c.in_memory);
    EXPECT_EQ(answer.body, c.in_memory ? "GIF89" : "");
  }
}

} // namespace
} // namespace meme::testing_support
