#include "core/trash.hpp"

#include "core/file_io.hpp"
#include "core/win32/com.hpp"
#include "core/win32/recycle_bin.hpp"
#include "core/win32/utf16.hpp"

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <filesystem>
#include <string_view>
#include <thread>

namespace meme {

namespace {

using win32::com_ptr;

// Lets a deletion through only when the shell says it goes to the recycle bin: on a volume without
// one, FOF_NO_UI would otherwise erase the file without a word.
class recycle_only_sink final : public IFileOperationProgressSink {
public:
  bool refused = false;
  HRESULT deleted = S_OK;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override {
    if (iid == IID_IUnknown || iid == IID_IFileOperationProgressSink) {
      *out = static_cast<IFileOperationProgressSink *>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Lives on the caller's stack, for the length of one PerformOperations.
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE PreDeleteItem(DWORD flags, IShellItem *) override {
    if (flags & TSF_DELETE_RECYCLE_IF_POSSIBLE)
      return S_OK;
    refused = true;
    return HRESULT_FROM_WIN32(ERROR_CANCELLED);
  }
  HRESULT STDMETHODCALLTYPE PostDeleteItem(DWORD, IShellItem *, HRESULT result,
                                           IShellItem *) override {
    deleted = result;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE StartOperations() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE FinishOperations(HRESULT) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE PreRenameItem(DWORD, IShellItem *, LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE PostRenameItem(DWORD, IShellItem *, LPCWSTR, HRESULT,
                                           IShellItem *) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PreMoveItem(DWORD, IShellItem *, IShellItem *, LPCWSTR) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PostMoveItem(DWORD, IShellItem *, IShellItem *, LPCWSTR, HRESULT,
                                         IShellItem *) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PreCopyItem(DWORD, IShellItem *, IShellItem *, LPCWSTR) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PostCopyItem(DWORD, IShellItem *, IShellItem *, LPCWSTR, HRESULT,
                                         IShellItem *) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PreNewItem(DWORD, IShellItem *, LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE PostNewItem(DWORD, IShellItem *, LPCWSTR, LPCWSTR, DWORD, HRESULT,
                                        IShellItem *) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE UpdateProgress(UINT, UINT) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ResetTimer() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE PauseTimer() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ResumeTimer() override { return S_OK; }
};

// The shell parses ordinary full paths only: the \\?\ form the file calls take is undone.
std::wstring shell_path(const std::string &path) {
  std::wstring full = win32::system_path(path);
  constexpr std::wstring_view unc = LR"(\\?\UNC\)";
  constexpr std::wstring_view local = LR"(\\?\)";
  if (full.starts_with(unc))
    return L"\\\\" + full.substr(unc.size());
  if (full.starts_with(local))
    return full.substr(local.size());
  return full;
}

result<void> trash_on_this_thread(const std::wstring &path) {
  const win32::com_apartment apartment;
  if (!apartment.ok)
    return fail("COM cannot be started on this thread");

  IShellItem *raw_item = nullptr;
  HRESULT hr = ::SHCreateItemFromParsingName(path.c_str(), nullptr, IID_IShellItem,
                                             reinterpret_cast<void **>(&raw_item));
  if (FAILED(hr))
    return fail(win32::hresult_error(hr, "the file cannot be found"));
  const com_ptr<IShellItem> item(raw_item);

  IFileOperation *raw_operation = nullptr;
  hr = ::CoCreateInstance(CLSID_FileOperation, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOperation,
                          reinterpret_cast<void **>(&raw_operation));
  if (FAILED(hr))
    return fail(win32::hresult_error(hr, "the recycle bin cannot be reached"));
  const com_ptr<IFileOperation> operation(raw_operation);

  recycle_only_sink sink;
  DWORD cookie = 0;
  hr = operation->SetOperationFlags(FOF_NO_UI | FOF_ALLOWUNDO | FOFX_RECYCLEONDELETE |
                                    FOFX_EARLYFAILURE);
  if (SUCCEEDED(hr))
    hr = operation->Advise(&sink, &cookie);
  if (SUCCEEDED(hr)) {
    hr = operation->DeleteItem(item.get(), nullptr);
    if (SUCCEEDED(hr))
      hr = operation->PerformOperations();
    operation->Unadvise(cookie);
  }
  if (sink.refused)
    return fail(
        error_info{ERROR_NOT_SUPPORTED, "this drive has no recycle bin; the file was kept"});
  if (FAILED(hr))
    return fail(win32::hresult_error(hr, "the file cannot be moved to the recycle bin"));
  if (FAILED(sink.deleted))
    return fail(win32::hresult_error(sink.deleted, "the file cannot be moved to the recycle bin"));
  BOOL aborted = FALSE;
  if (SUCCEEDED(operation->GetAnyOperationsAborted(&aborted)) && aborted)
    return fail(error_info{ERROR_CANCELLED, "moving the file to the recycle bin was cancelled"});
  return {};
}

} // namespace

// On a thread of its own: the shell's file operation wants a single-threaded apartment, whatever
// COM state the calling worker has.
result<void> move_to_trash(const std::string &path) {
  const std::wstring target = shell_path(path);
  result<void> answer = fail("the recycle bin was not reached");
  std::thread([&] { answer = trash_on_this_thread(target); }).join();
  return answer;
}

// The shell moves a deleted file within its volume, which keeps its file ID and times, so the
// trashed file is the $R entry of the user's recycle bin folder with that identity; its $I record
// names where it came from and goes with it. Where the folder cannot be listed (another layout, a
// volume without one), the user puts the file back from the recycle bin.
result<void> restore_from_trash(const std::string &original_path, const file_identity &identity) {
  const std::wstring original = shell_path(original_path);
  const auto folder = win32::recycle_bin_folder(original);
  if (!folder)
    return fail(error_info{restore_unsupported, "the recycle bin cannot be found"});
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW((*folder + L"\\$R*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    const bool listed = ::GetLastError() == ERROR_FILE_NOT_FOUND;
    return fail(listed ? error_info{not_in_trash, "not in the recycle bin"}
                       : error_info{restore_unsupported, "the recycle bin cannot be read"});
  }
  std::optional<std::wstring> match;
  do {
    const std::wstring trashed = *folder + L"\\" + found.cFileName;
    if (identity_of(win32::narrow(trashed)) != identity)
      continue;
    const std::wstring record_path = *folder + L"\\$I" + (found.cFileName + 2);
    const auto record = read_file_bytes(std::filesystem::path(record_path));
    const auto from = record ? win32::recycled_from(record.value()) : std::nullopt;
    // a record that names another place is another deletion's (a hard link of the file)
    if (from && ::CompareStringOrdinal(from->c_str(), -1, original.c_str(), -1, TRUE) != CSTR_EQUAL)
      continue;
    match = trashed;
    break;
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  if (!match)
    return fail(error_info{not_in_trash, "not in the recycle bin"});
  if (auto back = rename_no_replace(win32::narrow(*match), original_path); !back)
    return back;
  const std::size_t name = match->rfind(L'\\') + 1;
  (void)remove_file(
      std::filesystem::path(match->substr(0, name) + L"$I" + match->substr(name + 2)));
  return {};
}

} // namespace meme
