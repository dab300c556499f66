// The host's WebView2 declarations against the published binary interface: each method the
// host calls sits in the vtable slot that WebView2.idl gives it (IUnknown's three come first).
// A probe object whose slot N records N is called through each declaration.

#include "host/win32/webview2.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <utility>

namespace {

using namespace meme::host::webview2;

int called_slot = -1;

// On x64 the callee ignores arguments it does not name, so one shape answers every method.
template <int N> HRESULT STDMETHODCALLTYPE record(void *) {
  called_slot = N;
  return S_OK;
}

template <int... N> std::array<void *, sizeof...(N)> probe_table(std::integer_sequence<int, N...>) {
  return {reinterpret_cast<void *>(&record<N>)...};
}

struct probe {
  void *const *vtable;
};

template <typename Interface> int slot_of(const std::function<void(Interface *)> &call) {
  static const auto slots = probe_table(std::make_integer_sequence<int, 64>{});
  probe object{slots.data()};
  called_slot = -1;
  call(reinterpret_cast<Interface *>(&object));
  return called_slot;
}

struct slot_case {
  const char *method;
  int published;
  int declared;
};

TEST(WebView2Slots, EveryMethodTheHostCallsSitsInItsPublishedSlot) {
  const slot_case cases[] = {
      {"ICoreWebView2::add_ProcessFailed", 25,
       slot_of<ICoreWebView2>([](auto *v) { v->add_ProcessFailed(nullptr, nullptr); })},
      {"ICoreWebView2::add_WebMessageReceived", 34,
       slot_of<ICoreWebView2>([](auto *v) { v->add_WebMessageReceived(nullptr, nullptr); })},
      {"ICoreWebView2::add_WindowCloseRequested", 59,
       slot_of<ICoreWebView2>([](auto *v) { v->add_WindowCloseRequested(nullptr, nullptr); })},
      {"ICoreWebView2::Navigate", 5, slot_of<ICoreWebView2>([](auto *v) { v->Navigate(nullptr); })},
      {"ICoreWebView2ProcessFailedEventHandler::Invoke", 3,
       slot_of<ICoreWebView2ProcessFailedEventHandler>(
           [](auto *h) { h->Invoke(nullptr, nullptr); })},
      {"ICoreWebView2ProcessFailedEventArgs::get_ProcessFailedKind", 3,
       slot_of<ICoreWebView2ProcessFailedEventArgs>(
           [](auto *a) { a->get_ProcessFailedKind(nullptr); })},
      {"ICoreWebView2WebMessageReceivedEventArgs::get_Source", 3,
       slot_of<ICoreWebView2WebMessageReceivedEventArgs>([](auto *a) { a->get_Source(nullptr); })},
      {"ICoreWebView2WebMessageReceivedEventArgs::TryGetWebMessageAsString", 5,
       slot_of<ICoreWebView2WebMessageReceivedEventArgs>(
           [](auto *a) { a->TryGetWebMessageAsString(nullptr); })},
      {"ICoreWebView2WebMessageReceivedEventArgs2::get_AdditionalObjects", 6,
       slot_of<ICoreWebView2WebMessageReceivedEventArgs2>(
           [](auto *a) { a->get_AdditionalObjects(nullptr); })},
      {"ICoreWebView2ObjectCollectionView::get_Count", 3,
       slot_of<ICoreWebView2ObjectCollectionView>([](auto *c) { c->get_Count(nullptr); })},
      {"ICoreWebView2ObjectCollectionView::GetValueAtIndex", 4,
       slot_of<ICoreWebView2ObjectCollectionView>([](auto *c) { c->GetValueAtIndex(0, nullptr); })},
      {"ICoreWebView2File::get_Path", 3,
       slot_of<ICoreWebView2File>([](auto *f) { f->get_Path(nullptr); })},
      {"ICoreWebView2Controller::Close", 24,
       slot_of<ICoreWebView2Controller>([](auto *c) { c->Close(); })},
      {"ICoreWebView2Controller4::put_AllowExternalDrop", 37,
       slot_of<ICoreWebView2Controller4>([](auto *c) { c->put_AllowExternalDrop(TRUE); })},
      {"ICoreWebView2Environment::CreateCoreWebView2Controller", 3,
       slot_of<ICoreWebView2Environment>(
           [](auto *e) { e->CreateCoreWebView2Controller(nullptr, nullptr); })},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.method);
    EXPECT_EQ(c.declared, c.published);
  }
}

} // namespace
