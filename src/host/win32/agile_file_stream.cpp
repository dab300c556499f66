#include "host/win32/agile_file_stream.hpp"

#include "host/win32/com_support.hpp"

#include <windows.h>

#include <mutex>
#include <utility>

namespace meme::host {

namespace {

class agile_file_stream final : public com_object<IStream, IAgileObject> {
public:
  explicit agile_file_stream(regular_file file)
      : com_object({IID_ISequentialStream}), m_file(std::move(file)) {
    // Without a marshaler it is still agile to those who ask for IAgileObject.
    if (FAILED(::CoCreateFreeThreadedMarshaler(static_cast<IStream *>(this), &m_marshaler)))
      m_marshaler = nullptr;
  }

  HRESULT STDMETHODCALLTYPE Read(void *into, ULONG size, ULONG *read) override {
    std::lock_guard lock(m_position);
    DWORD got = 0;
    if (!::ReadFile(handle(), into, size, &got, nullptr))
      return HRESULT_FROM_WIN32(::GetLastError());
    if (read != nullptr)
      *read = got;
    return got == size ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Write(const void *, ULONG, ULONG *) override {
    return STG_E_ACCESSDENIED;
  }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin,
                                 ULARGE_INTEGER *position) override {
    std::lock_guard lock(m_position);
    LARGE_INTEGER now{};
    if (!::SetFilePointerEx(handle(), move, &now, origin))
      return HRESULT_FROM_WIN32(::GetLastError());
    if (position != nullptr)
      position->QuadPart = static_cast<ULONGLONG>(now.QuadPart);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return STG_E_ACCESSDENIED; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream *, ULARGE_INTEGER, ULARGE_INTEGER *,
                                   ULARGE_INTEGER *) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG *out, DWORD) override {
    if (out == nullptr)
      return STG_E_INVALIDPOINTER;
    *out = STATSTG{};
    out->type = STGTY_STREAM;
    out->cbSize.QuadPart = m_file.size();
    out->grfMode = STGM_READ;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IStream **) override { return E_NOTIMPL; }

private:
  HRESULT query_other(REFIID id, void **out) override {
    if (IsEqualIID(id, IID_IMarshal) && m_marshaler != nullptr)
      return m_marshaler->QueryInterface(id, out);
    return E_NOINTERFACE;
  }
  ~agile_file_stream() {
    if (m_marshaler != nullptr)
      m_marshaler->Release();
  }
  HANDLE handle() const { return reinterpret_cast<HANDLE>(m_file.native_handle()); }

  regular_file m_file;
  std::mutex m_position; // the file's position is shared by whoever reads
  IUnknown *m_marshaler = nullptr;
};

} // namespace

IStream *new_agile_file_stream(regular_file file) {
  return new agile_file_stream(std::move(file));
}

} // namespace meme::host
