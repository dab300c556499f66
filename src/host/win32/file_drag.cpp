#include "host/win32/file_drag.hpp"

#include "host/win32/clipboard.hpp"
#include "host/win32/com_support.hpp"

#include <ole2.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <utility>

namespace meme::host {

namespace {

const FORMATETC hdrop_format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};

class file_data_object final : public com_object<IDataObject> {
public:
  explicit file_data_object(std::string drop_list) : m_drop_list(std::move(drop_list)) {}

  HRESULT STDMETHODCALLTYPE GetData(FORMATETC *format, STGMEDIUM *medium) override {
    if (format == nullptr || medium == nullptr)
      return E_INVALIDARG;
    if (const HRESULT offered = QueryGetData(format); offered != S_OK)
      return offered;
    // each reader gets memory of its own, which it frees with ReleaseStgMedium
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, m_drop_list.size());
    if (memory == nullptr)
      return E_OUTOFMEMORY;
    std::memcpy(::GlobalLock(memory), m_drop_list.data(), m_drop_list.size());
    ::GlobalUnlock(memory);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = memory;
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC *, STGMEDIUM *) override {
    return DATA_E_FORMATETC;
  }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC *format) override {
    if (format == nullptr)
      return E_INVALIDARG;
    if (format->cfFormat != CF_HDROP)
      return DV_E_FORMATETC;
    if ((format->tymed & TYMED_HGLOBAL) == 0)
      return DV_E_TYMED;
    if (format->dwAspect != DVASPECT_CONTENT)
      return DV_E_DVASPECT;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC *, FORMATETC *out) override {
    if (out != nullptr)
      out->ptd = nullptr;
    return E_NOTIMPL;
  }
  // Targets may offer the source formats of their own (drop descriptions); none is kept.
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC *, STGMEDIUM *, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC **out) override {
    if (out == nullptr)
      return E_POINTER;
    *out = nullptr;
    if (direction != DATADIR_GET)
      return E_NOTIMPL;
    return ::SHCreateStdEnumFmtEtc(1, &hdrop_format, out);
  }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC *, DWORD, IAdviseSink *, DWORD *) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA **) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }

private:
  std::string m_drop_list;
};

// The drag lasts while the button that began it is held.
class drop_source final : public com_object<IDropSource> {
public:
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override {
    if (escape)
      return DRAGDROP_S_CANCEL;
    if ((keys & (MK_LBUTTON | MK_RBUTTON)) == 0)
      return DRAGDROP_S_DROP;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

} // namespace

result<IDataObject *> new_file_data_object(const std::string &utf8_path) {
  auto drop_list = file_drop_list(utf8_path);
  if (!drop_list)
    return fail(drop_list.error());
  return static_cast<IDataObject *>(new file_data_object(std::move(drop_list).value()));
}

bool primary_button_held() {
  // GetAsyncKeyState reads the physical buttons; the primary one is the right when swapped.
  const int primary = ::GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
  return (::GetAsyncKeyState(primary) & 0x8000) != 0;
}

result<DWORD> drag_data_object(IDataObject *data) {
  auto *source = new drop_source;
  DWORD effect = DROPEFFECT_NONE;
  const HRESULT outcome = ::DoDragDrop(data, source, DROPEFFECT_COPY, &effect);
  source->Release();
  if (outcome == DRAGDROP_S_DROP)
    return effect;
  if (outcome == DRAGDROP_S_CANCEL)
    return DWORD{DROPEFFECT_NONE};
  char text[64];
  std::snprintf(text, sizeof text, "the drag failed (HRESULT 0x%08lX)",
                static_cast<unsigned long>(outcome));
  return fail(text);
}

} // namespace meme::host
