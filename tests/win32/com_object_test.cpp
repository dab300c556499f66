#include "host/win32/com_support.hpp"

#include <gtest/gtest.h>

#include <objidl.h>

namespace {

using meme::host::com_object;

int alive = 0;

// An object of two interfaces, the first answering also for the one it extends.
class two_faced final : public com_object<IStream, IAgileObject> {
public:
  two_faced() : com_object({IID_ISequentialStream}) { ++alive; }
  ~two_faced() override { --alive; }

  IUnknown *other = nullptr; // what query_other hands out for IMarshal

  HRESULT STDMETHODCALLTYPE Read(void *, ULONG, ULONG *) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Write(const void *, ULONG, ULONG *) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER *) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream *, ULARGE_INTEGER, ULARGE_INTEGER *,
                                   ULARGE_INTEGER *) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG *, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Clone(IStream **) override { return E_NOTIMPL; }

private:
  HRESULT query_other(REFIID id, void **out) override {
    if (!IsEqualIID(id, IID_IMarshal) || other == nullptr)
      return E_NOINTERFACE;
    *out = other;
    return S_OK;
  }
};

TEST(ComObject, AnswersEachInterfaceWithItsOwnPointerAndCountsReferences) {
  auto *object = new two_faced();
  IStream *stream = object;
  IAgileObject *agile = object;
  struct query_case {
    const char *name;
    const IID &id;
    void *answer;
  };
  const query_case cases[] = {
      {"IUnknown", IID_IUnknown, stream},
      {"IStream", IID_IStream, stream},
      {"ISequentialStream (extended)", IID_ISequentialStream, stream},
      {"IAgileObject", IID_IAgileObject, agile},
      {"IMarshal (none to hand out)", IID_IMarshal, nullptr},
      {"IDataObject", IID_IDataObject, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    void *out = reinterpret_cast<void *>(1);
    const HRESULT hr = stream->QueryInterface(c.id, &out);
    EXPECT_EQ(out, c.answer);
    EXPECT_EQ(hr, c.answer != nullptr ? S_OK : E_NOINTERFACE);
    if (out != nullptr)
      static_cast<IUnknown *>(out)->Release();
  }
  EXPECT_EQ(stream->QueryInterface(IID_IStream, nullptr), E_POINTER);

  // The last release deletes, from whichever interface it comes.
  EXPECT_EQ(agile->AddRef(), 2u);
  EXPECT_EQ(stream->Release(), 1u);
  EXPECT_EQ(alive, 1);
  EXPECT_EQ(agile->Release(), 0u);
  EXPECT_EQ(alive, 0);
}

TEST(ComObject, HandsOutWhatItDelegatesWithoutCountingItself) {
  auto *object = new two_faced();
  auto *inner = new two_faced();
  object->other = static_cast<IStream *>(inner);
  void *out = nullptr;
  ASSERT_EQ(object->QueryInterface(IID_IMarshal, &out), S_OK);
  EXPECT_EQ(out, static_cast<IStream *>(inner));
  EXPECT_EQ(static_cast<IStream *>(object)->Release(), 0u);
  EXPECT_EQ(static_cast<IStream *>(inner)->Release(), 0u);
  EXPECT_EQ(alive, 0);
}

} // namespace
