#include "host/win32/web_resources.hpp"

#include "bridge/asset_path.hpp"
#include "core/app_data_dir.hpp"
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

constexpr std::string_view plain_text = "text/plain; charset=utf-8";

bool is_separator(char c) {
  return c == '/' || c == '\\';
}

const wchar_t *reason_phrase(int status) {
  switch (status) {
  case 200:
    return L"OK";
  case 403:
    return L"Forbidden";
  case 404:
    return L"Not Found";
  case 413:
    return L"Payload Too Large";
  default:
    return L"Internal Server Error";
  }
}

// The URL's path without query and fragment, when `uri` is on `origin`.
std::optional<std::string> path_on(const std::wstring &uri, const wchar_t *origin) {
  const std::wstring prefix = std::wstring(origin) + L"/";
  if (uri.compare(0, prefix.size(), prefix) != 0)
    return std::nullopt;
  std::string path = win32::narrow(std::wstring_view(uri).substr(prefix.size() - 1));
  if (const auto end = path.find_first_of("?#"); end != std::string::npos)
    path.erase(end);
  return path;
}

void respond(ICoreWebView2Environment *env, ICoreWebView2WebResourceRequestedEventArgs *args,
             resource_answer &answer, bool cross_origin) {
  // A file still open here is past the in-memory cap: only an agile stream may be read later.
  com_ptr<IStream> content(
      answer.file.is_open() ? new_agile_file_stream(std::move(answer.file))
                            : SHCreateMemStream(reinterpret_cast<const BYTE *>(answer.body.data()),
                                                static_cast<UINT>(answer.body.size())));
  std::wstring headers = L"Content-Type: " + win32::widen(answer.content_type);
  // Pictures are read by the page's origin (an <img> and a fetch alike).
  if (cross_origin)
    headers += L"\r\nAccess-Control-Allow-Origin: " + std::wstring(page_origin);
  com_ptr<ICoreWebView2WebResourceResponse> response;
  if (SUCCEEDED(env->CreateWebResourceResponse(content.get(), answer.status,
                                               reason_phrase(answer.status), headers.c_str(),
                                               response.put())))
    args->put_Response(response.get());
}

void respond(ICoreWebView2Environment *env, ICoreWebView2WebResourceRequestedEventArgs *args,
             resource_answer &&answer, bool cross_origin) {
  respond(env, args, answer, cross_origin);
}

resource_answer failed_answer() {
  return {500, std::string(plain_text), "Internal error", {}};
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
resource_answer file_answer(const std::string &utf8_path, bool grid) {
  if (!grid)
    return read_into_memory(local_file_answer(utf8_path));
  auto dir = default_thumbnail_dir();
  return read_into_memory(
      grid_picture_answer(utf8_path, dir ? std::optional(std::move(dir).value()) : std::nullopt));
}

} // namespace

resource_answer stored_page_answer(std::span<const stored_page> pages, std::string_view url_path) {
  const stored_page *page = find_stored_page(pages, url_path);
  if (page == nullptr)
    return {404, std::string(plain_text), "Not found"};
  auto body = decompress_page(*page);
  if (!body)
    return {500, std::string(plain_text), body.error().message};
  return {200, std::string(page_content_type(page->path)), std::move(body).value()};
}

std::optional<std::string> local_file_path(std::string_view url_path) {
  auto path = asset_file_path(url_path);
  // \\.\ names devices and pipes, never a picture.
  if (path && path->size() >= 4 && is_separator((*path)[0]) && is_separator((*path)[1]) &&
      (*path)[2] == '.' && is_separator((*path)[3]))
    return std::nullopt;
  return path;
}

namespace {

resource_answer asset_answer(const std::string &utf8_path, asset_file opened) {
  switch (opened.status) {
  case 200:
    return {200, std::string(asset_content_type(utf8_path)), {}, std::move(opened.file)};
  case 403:
    return {403, std::string(plain_text), "Forbidden", {}};
  case 413:
    return {413, std::string(plain_text), "Too large", {}};
  default:
    return {404, std::string(plain_text), "Not found", {}};
  }
}

} // namespace

resource_answer local_file_answer(const std::string &utf8_path) {
  return asset_answer(utf8_path, open_asset_file(utf8_path));
}

resource_answer read_into_memory(resource_answer answer, std::uint64_t cap) {
  if (!answer.file.is_open() || answer.file.size() > cap)
    return answer;
  // A file that grew past the cap since it was opened is refused, not read without bound.
  auto bytes = answer.file.read_all(cap);
  if (!bytes)
    return failed_answer();
  answer.body = std::move(bytes).value();
  answer.file = regular_file();
  return answer;
}

resource_answer grid_picture_answer(const std::string &utf8_path,
                                    const std::optional<std::filesystem::path> &thumbnail_dir) {
  grid_picture picture = open_grid_picture(utf8_path, thumbnail_dir);
  if (!picture.thumbnail.empty())
    return {200, "image/png", std::move(picture.thumbnail), {}};
  return asset_answer(utf8_path, std::move(picture.asset));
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
          const std::wstring uri = take_co_string(uri_text);

          if (auto path = path_on(uri, page_origin)) {
            respond(env, args, stored_page_answer(pages, *path), false);
            return S_OK;
          }
          auto path = path_on(uri, asset_origin);
          if (!path)
            return S_OK; // not ours: left to the view
          const bool grid = asks_for_grid_picture(win32::narrow(uri));
          auto file = local_file_path(*path);
          if (!file) {
            respond(env, args, {403, std::string(plain_text), "Forbidden", {}}, true);
            return S_OK;
          }
          // The file is opened on a reader; the response is built and handed over back here.
          com_ptr<ICoreWebView2Deferral> deferral;
          if (FAILED(args->GetDeferral(deferral.put()))) {
            // Without a deferral the answer is made here, on the window's thread: the picture
            // itself then, never a thumbnail's making.
            respond(env, args, local_file_answer(*file), true);
            return S_OK;
          }
          struct pending {
            com_ptr<ICoreWebView2WebResourceRequestedEventArgs> args;
            com_ptr<ICoreWebView2Deferral> deferral;
            std::string file;
            bool grid;
            resource_answer answer;
          };
          // Created, finished and deleted on this thread; the reader only fills in the answer.
          auto job = std::make_unique<pending>(
              com_ptr<ICoreWebView2WebResourceRequestedEventArgs>::share(args), std::move(deferral),
              std::move(*file), grid, resource_answer{});
          readers->submit([job = job.get(), env, &ui] {
            try {
              job->answer = file_answer(job->file, job->grid);
            } catch (...) {
              job->answer = failed_answer();
            }
            ui.run_on_main([job, env] {
              try {
                respond(env, job->args.get(), job->answer, true);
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
