#include "host/win32/picture_drop.hpp"

#include "core/win32/utf16.hpp"
#include "host/win32/app_identity.hpp"
#include "host/win32/com_support.hpp"

#include <atomic>

namespace meme::host {

using namespace webview2;

namespace {

std::atomic<bool> own_drag{false};

bool from_page_origin(const std::wstring &source) {
  const std::wstring origin = std::wstring(page_origin) + L"/";
  return source.compare(0, origin.size(), origin) == 0;
}

} // namespace

void set_own_drag_running(bool running) {
  own_drag = running;
}

std::vector<std::string> dropped_file_paths(ICoreWebView2WebMessageReceivedEventArgs *args) {
  std::vector<std::string> paths;
  auto message = com_ptr<ICoreWebView2WebMessageReceivedEventArgs>::share(args);
  auto with_objects = message.as<ICoreWebView2WebMessageReceivedEventArgs2>();
  com_ptr<ICoreWebView2ObjectCollectionView> objects;
  UINT32 count = 0;
  if (!with_objects || FAILED(with_objects->get_AdditionalObjects(objects.put())) || !objects ||
      FAILED(objects->get_Count(&count)))
    return paths;
  for (UINT32 i = 0; i < count; ++i) {
    com_ptr<IUnknown> object;
    if (FAILED(objects->GetValueAtIndex(i, object.put())) || !object)
      continue;
    com_ptr<ICoreWebView2File> file;
    if (FAILED(object->QueryInterface(ICoreWebView2File::iid,
                                      reinterpret_cast<void **>(file.put()))) ||
        !file)
      continue;
    LPWSTR path = nullptr;
    if (FAILED(file->get_Path(&path)))
      continue;
    if (std::wstring wide = take_co_string(path); !wide.empty())
      paths.push_back(win32::narrow(wide));
  }
  return paths;
}

void accept_picture_drops(ICoreWebView2 *view, drop_sink dropped) {
  auto handler = make_callback<ICoreWebView2WebMessageReceivedEventHandler>(
      [dropped = std::move(dropped)](ICoreWebView2 *,
                                     ICoreWebView2WebMessageReceivedEventArgs *args) {
        LPWSTR source = nullptr;
        if (FAILED(args->get_Source(&source)) || !from_page_origin(take_co_string(source)))
          return S_OK;
        LPWSTR text = nullptr;
        if (FAILED(args->TryGetWebMessageAsString(&text)) ||
            take_co_string(text) != dropped_files_message || own_drag)
          return S_OK;
        // Files without a path on disk come as an empty drop: the import then says so.
        picture_sources sources;
        sources.files = dropped_file_paths(args);
        dropped(std::move(sources));
        return S_OK;
      });
  EventRegistrationToken token{};
  view->add_WebMessageReceived(handler.get(), &token);
}

} // namespace meme::host
