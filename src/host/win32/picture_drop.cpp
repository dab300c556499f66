#include "host/win32/picture_drop.hpp"

#include "core/os_error.hpp"
#include "host/win32/clipboard_read.hpp"
#include "host/win32/com_support.hpp"

#include <atomic>

namespace meme::host {

namespace {

std::atomic<bool> own_drag{false};

bool offers_pictures(IDataObject *data) {
  const UINT formats[] = {CF_HDROP, ::RegisterClipboardFormatW(L"GIF"),
                          ::RegisterClipboardFormatW(L"PNG"), CF_DIBV5, CF_DIB};
  for (UINT format : formats) {
    FORMATETC wanted{static_cast<CLIPFORMAT>(format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    if (format != 0 && data->QueryGetData(&wanted) == S_OK)
      return true;
  }
  return false;
}

class picture_drop_target final : public com_object<IDropTarget> {
public:
  explicit picture_drop_target(drop_sink dropped) : m_dropped(std::move(dropped)) {}

  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject *data, DWORD, POINTL, DWORD *effect) override {
    m_accepts = data != nullptr && !own_drag && offers_pictures(data);
    *effect = m_accepts ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD *effect) override {
    *effect = m_accepts ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    m_accepts = false;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject *data, DWORD, POINTL, DWORD *effect) override {
    *effect = DROPEFFECT_NONE;
    if (data == nullptr || own_drag || !offers_pictures(data))
      return S_OK;
    picture_sources sources = sources_of_data_object(data);
    if (sources.files.empty() && sources.data.empty())
      return S_OK;
    *effect = DROPEFFECT_COPY;
    m_dropped(std::move(sources));
    return S_OK;
  }

private:
  bool m_accepts = false;
  drop_sink m_dropped;
};

struct registration {
  IDropTarget *target;
  HRESULT failed = S_OK;
};

HRESULT take_drops(HWND window, IDropTarget *target) {
  // A window that registered its own target (the web view's) gives it up for ours.
  HRESULT hr = ::RegisterDragDrop(window, target);
  if (hr == DRAGDROP_E_ALREADYREGISTERED) {
    ::RevokeDragDrop(window);
    hr = ::RegisterDragDrop(window, target);
  }
  return hr;
}

} // namespace

void set_own_drag_running(bool running) {
  own_drag = running;
}

IDropTarget *new_picture_drop_target(drop_sink dropped) {
  return new picture_drop_target(std::move(dropped));
}

result<void> accept_picture_drops(HWND window, drop_sink dropped) {
  IDropTarget *target = new_picture_drop_target(std::move(dropped));
  registration state{target};
  state.failed = take_drops(window, target);
  ::EnumChildWindows(
      window,
      [](HWND child, LPARAM data) -> BOOL {
        auto &s = *reinterpret_cast<registration *>(data);
        if (const HRESULT hr = take_drops(child, s.target); FAILED(hr) && SUCCEEDED(s.failed))
          s.failed = hr;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&state));
  target->Release(); // each registration holds its own reference
  if (FAILED(state.failed))
    return fail(os_error(static_cast<int>(state.failed)));
  return {};
}

} // namespace meme::host
