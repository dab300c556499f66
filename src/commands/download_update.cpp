#include "commands/download_update.hpp"

#include "commands/update_files.hpp"
#include "core/file_io.hpp"
#include "net/http_status.hpp"

#include <filesystem>
#include <mutex>
#include <optional>

namespace fs = std::filesystem;

namespace meme {

namespace {

std::uint64_t resume_offset(const fs::path &temp_file) {
  const auto info = query_path(temp_file);
  return info && info->is_regular ? info->size : 0;
}

// Writes the body into the temporary file as it arrives and tells the page how far it got.
class temp_file_sink final : public net::response_sink {
public:
  temp_file_sink(app_handle &app, fs::path temp_file, std::uint64_t offset,
                 std::chrono::milliseconds interval)
      : m_app(app), m_path(std::move(temp_file)), m_offset(offset), m_interval(interval) {}

  result<void> on_head(const net::response_head &head) override {
    if (head.status < 200 || head.status > 299) {
      // The server refuses the range for good: without this the same request would fail forever.
      if (head.status == 416 && m_offset > 0)
        (void)remove_file(m_path);
      return fail(net::http_error_text(head.status));
    }
    // Only a 206 that continues exactly where the file ends is appended; any other answer
    // carries the file from its start.
    const bool continues =
        m_offset > 0 && head.status == 206 && head.range_start.value_or(m_offset) == m_offset;
    // A part from anywhere else is refused before the file is touched: the bytes held stay.
    if (!continues && head.status == 206 && head.range_start.value_or(0) != 0)
      return fail("Failed to read chunk: the server sent a part that does not start the file");
    if (continues) {
      if (auto opened = m_file.open(m_path, output_file::mode::append); !opened)
        return opened.transform_error(prefixed("Failed to open temp file: "));
      m_received = m_offset;
      if (head.complete_size)
        m_total = head.complete_size;
      else if (head.content_length)
        m_total = m_offset + *head.content_length;
    } else {
      if (auto created = m_file.open(m_path, output_file::mode::truncate); !created)
        return created.transform_error(prefixed("Failed to create temp file: "));
      m_received = 0;
      m_total = head.status == 206 ? head.complete_size : head.content_length;
    }
    report();
    return {};
  }

  result<void> on_chunk(std::span<const char> bytes) override {
    if (auto written = m_file.write(bytes); !written)
      return written.transform_error(prefixed("Failed to write chunk: "));
    m_received += bytes.size();
    if (std::chrono::steady_clock::now() - m_last_report >= m_interval)
      report();
    return {};
  }

  void report() {
    m_last_report = std::chrono::steady_clock::now();
    std::string detail = "{\"received\":" + std::to_string(m_received) + ",\"total\":" +
                         (m_total ? std::to_string(*m_total) : std::string("null")) + "}";
    m_app.send_event(download_progress_event, std::move(detail));
  }

private:
  app_handle &m_app;
  fs::path m_path;
  std::uint64_t m_offset;
  std::chrono::milliseconds m_interval;
  output_file m_file;
  std::uint64_t m_received = 0;
  std::optional<std::uint64_t> m_total;
  std::chrono::steady_clock::time_point m_last_report;
};

// A transfer's failure in this command's words; the sink's texts are worded already.
error_info worded(error_info e) {
  switch (net::where_failed(e)) {
  case net::failed_at::request:
    return prefixed("Failed to start download: ")(std::move(e));
  case net::failed_at::body:
    return prefixed("Failed to read chunk: ")(std::move(e));
  case net::failed_at::sink:
    break;
  }
  return e;
}

} // namespace

result<void> download_update(app_handle &app, const std::string &download_url,
                             const download_options &options) {
  // An apply in progress holds this for a moment; an apply while this runs is refused.
  std::lock_guard no_apply(update_files::download);
  auto data_dir = app.app_data_dir().transform_error(prefixed("Failed to get app data dir: "));
  if (!data_dir)
    return failure{data_dir.error()};
  const fs::path update_dir = data_dir.value() / "updates";
  if (auto made = make_directories(update_dir); !made)
    return made.transform_error(prefixed("Failed to create update dir: "));

  const fs::path temp_file = update_dir / "update_temp.exe";
  const std::uint64_t offset = resume_offset(temp_file);
  temp_file_sink sink(app, temp_file, offset, options.progress_interval);
  net::get_request request{download_url, std::nullopt, options.allow_http, options.limits};
  if (offset > 0)
    request.range_from = offset;

  return net::http_get(request, sink).transform_error(worded).and_then([&] {
    sink.report();
    return rename_replacing(temp_file, update_dir / "update.exe")
        .transform_error(prefixed("Failed to rename update file: "));
  });
}

result<void> download_update(app_handle &app, const std::string &download_url) {
  auto server = built_in_update_server();
  return download_update(app, download_url, {server.allow_http, server.limits});
}

} // namespace meme
