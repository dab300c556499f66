#pragma once

#include <windows.h>

#include <unknwn.h>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace meme::host {

// Owns one reference to a COM object.
template <typename T> class com_ptr {
public:
  com_ptr() = default;
  explicit com_ptr(T *adopted) : m_p(adopted) {}
  com_ptr(const com_ptr &other) : m_p(other.m_p) {
    if (m_p)
      m_p->AddRef();
  }
  com_ptr(com_ptr &&other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
  com_ptr &operator=(com_ptr other) noexcept {
    std::swap(m_p, other.m_p);
    return *this;
  }
  ~com_ptr() {
    if (m_p)
      m_p->Release();
  }

  // A new reference to `p`, which the caller keeps its own reference to.
  static com_ptr share(T *p) {
    if (p)
      p->AddRef();
    return com_ptr(p);
  }

  [[nodiscard]] T *get() const { return m_p; }
  T *operator->() const { return m_p; }
  explicit operator bool() const { return m_p != nullptr; }
  // For out parameters: releases what was held.
  T **put() {
    *this = com_ptr();
    return &m_p;
  }

  // The same object seen through another interface; empty when it does not have that one.
  template <typename U> [[nodiscard]] com_ptr<U> as() const {
    com_ptr<U> other;
    if (m_p)
      m_p->QueryInterface(U::iid, reinterpret_cast<void **>(other.put()));
    return other;
  }

private:
  T *m_p = nullptr;
};

// The IID of an interface: our own declarations of WebView2 carry it as `iid`, the system's
// through __uuidof.
template <typename Interface> constexpr const GUID &iid_of() {
  if constexpr (requires { Interface::iid; })
    return Interface::iid;
  else
    return __uuidof(Interface);
}

// Reference counting and QueryInterface for a COM object of one or more interfaces: the first
// answers for IUnknown, each for its own IID, and the first also for the IIDs in `also` (the
// interfaces it extends). Created with a reference count of one; deleted with the last.
template <typename First, typename... Rest> class com_object : public First, public Rest... {
public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void **out) override {
    if (out == nullptr)
      return E_POINTER;
    *out = nullptr;
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, iid_of<First>()))
      *out = static_cast<First *>(this);
    for (const GUID &other : m_also)
      if (*out == nullptr && IsEqualIID(id, other))
        *out = static_cast<First *>(this);
    [[maybe_unused]] auto answer = [&]<typename I>(I *as) {
      if (*out == nullptr && IsEqualIID(id, iid_of<I>()))
        *out = as;
    };
    (answer(static_cast<Rest *>(this)), ...);
    if (*out == nullptr)
      return query_other(id, out);
    this->AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --m_refs;
    if (left == 0)
      last_released();
    return left;
  }
  virtual ~com_object() = default;

protected:
  explicit com_object(std::initializer_list<GUID> also = {}) : m_also(also) {}

  // An interface none of the listed ones is: an object that hands one out from another (an
  // aggregated marshaler) answers it here, its reference counted there.
  virtual HRESULT query_other(REFIID, void **) { return E_NOINTERFACE; }
  // An object that lives on a test's stack keeps itself.
  virtual void last_released() { delete this; }

private:
  std::atomic<ULONG> m_refs{1};
  std::vector<GUID> m_also;
};

// A COM object implementing one interface whose Invoke forwards to a function: the completion
// and event handlers handed to the web view. Created with a reference count of one.
template <typename Interface, typename Method = decltype(&Interface::Invoke)> class com_callback;

template <typename Interface, typename C, typename... Args>
class com_callback<Interface, HRESULT (C::*)(Args...)> final : public com_object<Interface> {
public:
  explicit com_callback(std::function<HRESULT(Args...)> f) : m_f(std::move(f)) {}

  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return m_f(args...); }

private:
  std::function<HRESULT(Args...)> m_f;
};

template <typename Interface, typename F> com_ptr<Interface> make_callback(F f) {
  return com_ptr<Interface>(new com_callback<Interface>(std::move(f)));
}

// A string the web view allocated with CoTaskMemAlloc, as UTF-16; empty for null.
std::wstring take_co_string(LPWSTR text);

// A copy of `text` allocated with CoTaskMemAlloc, as the web view expects of out strings.
LPWSTR co_string(const std::wstring &text);

} // namespace meme::host
