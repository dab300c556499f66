#include "host/win32/web_resources.hpp"

#include "core/win32/utf16.hpp"
#include "host/win32/agile_file_stream.hpp"
#include "host/win32/app_identity.hpp"
#include "host/win32/com_support.hpp"

#include <shlwapi.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace meme::host {

using namespace webview2;

namespace {

void respond(ICoreWebView2Environment *env, ICoreWebView2WebResourceRequestedEventArgs *args,
             web_answer &answer) {
  // A file still open here is past the in-memory cap: only an agile stream may be read later.
  com_ptr<IStream> content(
      answer.file.is_open() ? new_agile_file_stream(std::move(answer.file))
                            : SHCreateMemStream(reinterpret_cast<const BYTE *>(answer.body.data()),
                                                static_cast<UINT>(answer.body.size())));
  std::wstring headers;
  for (const auto &[name, value] : answer_headers(answer, win32::narrow(page_origin))) {
    if (!headers.empty())
      headers += L"\r\n";
    headers += win32::widen(name) + L": " + win32::widen(value);
  }
  const std::wstring reason = win32::widen(status_reason(answer.status));
  com_ptr<ICoreWebView2WebResourceResponse> response;
  if (SUCCEEDED(env->CreateWebResourceResponse(content.get(), answer.status, reason.c_str(),
                                               headers.c_str(), response.put())))
    args->put_Response(response.get());
}

void respond(ICoreWebView2Environment *env, ICoreWebView2WebResourceRequestedEventArgs *args,
             web_answer &&answer) {
  respond(env, args, answer);
}

// Threads that open the page's pictures, apart from the commands' pool. They end on their own
// once the last owner lets go, so a read stuck on a slow share never holds up anything else.
class picture_readers {
public:
  explicit picture_readers(std::size_t threads) {
    for (std::size_t i = 0; i < threads; ++i)
      std::thread([queue = m_queue] { run(*queue); }).detach();
  }
  ~picture_readers() {
    {
      std::lock_guard lock(m_queue->mutex);
      m_queue->stopping = true;
    }
    m_queue->wake.notify_all();
  }
  picture_readers(const picture_readers &) = delete;
  picture_readers &operator=(const picture_readers &) = delete;

  void submit(std::function<void()> task) {
    {
      std::lock_guard lock(m_queue->mutex);
      m_queue->tasks.push_back(std::move(task));
    }
    m_queue->wake.notify_one();
  }

private:
  struct queue {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    bool stopping = false;
  };

  static void run(queue &q) {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock lock(q.mutex);
        q.wake.wait(lock, [&] { return q.stopping || !q.tasks.empty(); });
        if (q.tasks.empty())
          return;
        task = std::move(q.tasks.front());
        q.tasks.pop_front();
      }
      try {
        task();
      } catch (...) {
        // Each task answers its own failures; nothing may end the thread.
      }
    }
  }

  std::shared_ptr<queue> m_queue = std::make_shared<queue>();
};

constexpr std::size_t picture_threads = 4;

// Run on a picture reader: a thumbnail is made there, never on the window's thread, and a
// picture up to the in-memory cap is read there, never by the runtime on the window's thread.
web_answer file_answer(const asset_request &asked) {
  return read_into_memory(asset_answer(asked));
}

} // namespace

web_answer read_into_memory(web_answer answer, std::uint64_t cap) {
  if (!answer.file.is_open() || answer.file.size() > cap)
    return answer;
  // A file that grew past the cap since it was opened is refused, not read without bound.
  auto bytes = answer.file.read_all(cap);
  if (!bytes)
    return failed_answer(answer.cross_origin);
  answer.body = std::move(bytes).value();
  answer.file = regular_file();
  return answer;
}

void install_web_resources(ICoreWebView2 *view, ICoreWebView2Environment *env, ui_queue &ui,
                           std::span<const stored_page> pages) {
  auto readers = std::make_shared<picture_readers>(picture_threads);
  auto handler = make_callback<ICoreWebView2WebResourceRequestedEventHandler>(
      [env, &ui, readers, pages](ICoreWebView2 *,
                                 ICoreWebView2WebResourceRequestedEventArgs *args) {
        try {
          com_ptr<ICoreWebView2WebResourceRequest> request;
          LPWSTR uri_text = nullptr;
          if (FAILED(args->get_Request(request.put())) || FAILED(request->get_Uri(&uri_text)))
            return S_OK;
          const std::string uri = win32::narrow(take_co_string(uri_text));

          if (auto path = url_path_on(uri, win32::narrow(page_origin))) {
            respond(env, args, stored_page_answer(pages, *path));
            return S_OK;
          }
          auto path = url_path_on(uri, win32::narrow(asset_origin));
          if (!path)
            return S_OK; // not ours: left to the view
          auto asked = read_asset_request(*path, uri);
          if (!asked) {
            respond(env, args, refused_asset_answer());
            return S_OK;
          }
          // The file is opened on a reader; the response is built and handed over back here.
          com_ptr<ICoreWebView2Deferral> deferral;
          if (FAILED(args->GetDeferral(deferral.put()))) {
            // Without a deferral the answer is made here, on the window's thread: the picture
            // itself then, never a thumbnail's making.
            respond(env, args, asset_answer({std::move(asked->file_path), false}));
            return S_OK;
          }
          struct pending {
            com_ptr<ICoreWebView2WebResourceRequestedEventArgs> args;
            com_ptr<ICoreWebView2Deferral> deferral;
            asset_request asked;
            web_answer answer;
          };
          // Created, finished and deleted on this thread; the reader only fills in the answer.
          auto job = std::make_unique<pending>(
              com_ptr<ICoreWebView2WebResourceRequestedEventArgs>::share(args), std::move(deferral),
              std::move(*asked), web_answer{});
          readers->submit([job = job.get(), env, &ui] {
            try {
              job->answer = file_answer(job->asked);
            } catch (...) {
              job->answer = failed_answer(true);
            }
            ui.run_on_main([job, env] {
              try {
                respond(env, job->args.get(), job->answer);
              } catch (...) {
                // The view then answers the request as failed; the window stays.
              }
              job->deferral->Complete();
              delete job;
            });
          });
          job.release(); // the reader's task owns it now
        } catch (...) {
          // Nothing thrown here may reach the view's own code.
        }
        return S_OK;
      });
  EventRegistrationToken token{};
  view->add_WebResourceRequested(handler.get(), &token);
  for (const wchar_t *origin : {page_origin, asset_origin}) {
    const std::wstring filter = std::wstring(origin) + L"/*";
    view->AddWebResourceRequestedFilter(filter.c_str(), web_resource_context_all);
  }
}

} // namespace meme::host
