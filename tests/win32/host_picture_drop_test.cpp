// Drops on the Windows host's view: the page takes a drop of files and posts the File objects,
// the host reads their paths (a fake web view of a current runtime and of an older one).

#include "fake_webview2.hpp"

#include "host/win32/picture_drop.hpp"

#include <gtest/gtest.h>

namespace meme::testing_support {
namespace {

using meme::host::accept_picture_drops;
using meme::host::set_own_drag_running;

const std::wstring page = L"http://app.localhost/gallery";

com_ptr<IUnknown> file(std::wstring path) {
  auto made = make_fake<fake_file>(std::move(path));
  return com_ptr<IUnknown>::share(made.get());
}

class PictureDrop : public ::testing::Test {
protected:
  PictureDrop() {
    accept_picture_drops(view.get(), [this](picture_sources sources) {
      EXPECT_TRUE(sources.data.empty());
      dropped.push_back(std::move(sources.files));
    });
  }
  ~PictureDrop() override { set_own_drag_running(false); }

  void post(ICoreWebView2WebMessageReceivedEventArgs *args) {
    view->web_message_received->Invoke(view.get(), args);
  }
  void post_files(std::wstring source, std::wstring text, std::vector<com_ptr<IUnknown>> objects) {
    auto args = make_fake<fake_message_args_with_objects>(std::move(source), std::move(text),
                                                          std::move(objects));
    post(args.get());
  }

  com_ptr<fake_view> view = make_fake<fake_view>();
  std::vector<std::vector<std::string>> dropped;
};

TEST_F(PictureDrop, TheFilesThePagePostsAreKeptByTheirPaths) {
  // Another object beside the files and a File with no path on disk are passed over.
  auto other = make_fake<fake_navigation_args>(L"x");
  post_files(page, L"dropped_files",
             {file(L"C:\\表情\\开心.gif"), com_ptr<IUnknown>::share(other.get()), file(L""),
              file(L"\\\\server\\share\\猫.png")});
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_EQ(dropped[0],
            (std::vector<std::string>{"C:\\表情\\开心.gif", "\\\\server\\share\\猫.png"}));
}

TEST_F(PictureDrop, OnlyTheDropMessageOfThePagesOwnOriginIsTaken) {
  post_files(L"https://example.com/", L"dropped_files", {file(L"C:\\a.png")});
  post_files(page, L"1\n{\"cmd\":\"get_app_version\"}", {file(L"C:\\a.png")});
  EXPECT_TRUE(dropped.empty());
}

// No drop goes unanswered: one that names no file on disk is an empty drop, which the import
// then says holds no picture.
TEST_F(PictureDrop, ADropWithoutAFileOnDiskIsAnEmptyDrop) {
  post_files(page, L"dropped_files", {});
  post_files(page, L"dropped_files", {file(L"")});
  // An older runtime's message has no objects to give.
  auto old = make_fake<fake_message_args>(page, std::wstring(L"dropped_files"));
  post(old.get());
  EXPECT_EQ(dropped, (std::vector<std::vector<std::string>>(3)));
}

TEST_F(PictureDrop, ADragOfOurOwnIsNeverTakenBackIn) {
  set_own_drag_running(true);
  post_files(page, L"dropped_files", {file(L"C:\\memes\\cat.png")});
  EXPECT_TRUE(dropped.empty());
  set_own_drag_running(false);
  post_files(page, L"dropped_files", {file(L"C:\\memes\\cat.png")});
  EXPECT_EQ(dropped.size(), 1u);
}

} // namespace
} // namespace meme::testing_support
