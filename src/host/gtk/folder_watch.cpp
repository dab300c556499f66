#include "host/gtk/folder_watch.hpp"

#include "host/gtk/glib_support.hpp"

#include <gio/gio.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>

namespace meme::host {

namespace {

using clock = folder_change_batches::clock;

std::string base_name(GFile *file) {
  char *name = g_file_get_basename(file);
  std::string held = name != nullptr ? name : "";
  g_free(name);
  return held;
}

// Runs `task` on `context`'s thread as soon as its loop gets to it; safe from any thread.
void post_to(GMainContext *context, std::function<void()> task) {
  g_main_context_invoke_full(
      context, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()> *>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(task)),
      [](gpointer data) { delete static_cast<std::function<void()> *>(data); });
}

} // namespace

struct folder_watch::running {
  running(folder_watch &owner, std::string folder, g_ptr<GFile> dir, g_ptr<GFileMonitor> monitor)
      : owner(owner), dir(std::move(dir)), monitor(std::move(monitor)),
        batches(std::move(folder), owner.m_limits, owner.m_is_listed) {
    handler = g_signal_connect(this->monitor.get(), "changed", G_CALLBACK(on_changed), this);
  }

  ~running() {
    // a read still going on finds no one to hand its event to
    *self = nullptr;
    g_signal_handler_disconnect(monitor.get(), handler);
    g_file_monitor_cancel(monitor.get());
    if (timer != 0)
      g_source_remove(timer);
  }

  static void on_changed(GFileMonitor *, GFile *file, GFile *other, GFileMonitorEvent event,
                         gpointer data) {
    auto *self = static_cast<running *>(data);
    if (auto notice = self->notice_of(file, other, event)) {
      self->batches.note(*notice, clock::now());
      self->schedule();
    }
  }

  // What the monitor says about an entry of the folder; a write (CHANGED, rate-limited by the
  // monitor, and the CHANGES_DONE_HINT of its closing) makes the page load the picture again,
  // attributes change nothing it shows. The folder itself gone or unmounted: the page reads it
  // again.
  [[nodiscard]] std::optional<folder_notice> notice_of(GFile *file, GFile *other,
                                                       GFileMonitorEvent event) const {
    using kind = folder_notice::kind;
    if (g_file_equal(file, dir.get())) {
      if (event == G_FILE_MONITOR_EVENT_DELETED || event == G_FILE_MONITOR_EVENT_UNMOUNTED ||
          event == G_FILE_MONITOR_EVENT_MOVED_OUT || event == G_FILE_MONITOR_EVENT_RENAMED)
        return folder_notice{kind::overflow, {}, {}};
      return std::nullopt;
    }
    if (!g_file_has_parent(file, dir.get()))
      return std::nullopt;
    switch (event) {
    case G_FILE_MONITOR_EVENT_CREATED:
      return folder_notice{kind::created, base_name(file), {}};
    case G_FILE_MONITOR_EVENT_DELETED:
      return folder_notice{kind::deleted, base_name(file), {}};
    case G_FILE_MONITOR_EVENT_MOVED_IN:
      return folder_notice{kind::moved_in, base_name(file), {}};
    case G_FILE_MONITOR_EVENT_MOVED_OUT:
      return folder_notice{kind::moved_out, base_name(file), {}};
    case G_FILE_MONITOR_EVENT_RENAMED:
      if (other == nullptr)
        return folder_notice{kind::deleted, base_name(file), {}};
      return folder_notice{kind::renamed, base_name(file), base_name(other)};
    case G_FILE_MONITOR_EVENT_CHANGED:
    case G_FILE_MONITOR_EVENT_CHANGES_DONE_HINT:
      return folder_notice{kind::changed, base_name(file), {}};
    case G_FILE_MONITOR_EVENT_UNMOUNTED:
      return folder_notice{kind::overflow, {}, {}};
    default:
      return std::nullopt;
    }
  }

  // One timer, at the time the next batch is due; none while a batch is being read.
  void schedule() {
    const auto due = batches.due();
    if (reading || !due || (timer != 0 && timer_at <= *due))
      return;
    if (timer != 0)
      g_source_remove(timer);
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - clock::now());
    timer_at = *due;
    timer = g_timeout_add(static_cast<guint>(std::max<long long>(wait.count(), 0)), on_timer, this);
  }

  static gboolean on_timer(gpointer data) {
    auto *self = static_cast<running *>(data);
    self->timer = 0;
    self->read_next();
    return G_SOURCE_REMOVE;
  }

  // The entries of a batch are checked on disk on a thread of their own, so a slow network
  // folder holds up only its own events, never the window. One batch at a time: events go out
  // in order and apart as the batches say.
  void read_next() {
    if (reading)
      return;
    auto taken = batches.take_due_batch(clock::now());
    if (!taken) {
      schedule();
      return;
    }
    reading = true;
    auto read = [taken = std::move(*taken), watch = self, context = context]() {
      std::string detail = taken.read();
      post_to(context.get(), [watch, detail = std::move(detail)]() mutable {
        if (*watch != nullptr)
          (*watch)->read_done(std::move(detail));
      });
    };
    try {
      std::thread(read).detach();
    } catch (const std::system_error &) {
      read(); // no thread to be had: read here rather than lose the batch
    }
  }

  void read_done(std::string detail) {
    reading = false;
    if (!detail.empty()) {
      owner.m_send(std::move(detail));
      batches.sent(clock::now());
    }
    read_next();
  }

  folder_watch &owner;
  g_ptr<GFile> dir;
  g_ptr<GFileMonitor> monitor;
  folder_change_batches batches;
  gulong handler = 0;
  guint timer = 0;
  clock::time_point timer_at;
  bool reading = false;
  // the loop that the monitor and the timer run on, where a read's answer goes
  std::shared_ptr<GMainContext> context{g_main_context_ref_thread_default(), g_main_context_unref};
  // this watch while it lasts, for the reads' answers (set and checked on the main thread)
  std::shared_ptr<running *> self = std::make_shared<running *>(this);
};

folder_watch::folder_watch(event_sink send, batch_limits limits, listed_check is_listed)
    : m_send(std::move(send)), m_limits(limits), m_is_listed(std::move(is_listed)) {}

folder_watch::~folder_watch() = default;

result<void> folder_watch::watch(const std::optional<std::string> &folder) {
  m_running.reset();
  if (!folder)
    return {};
  g_ptr<GFile> dir(g_file_new_for_path(folder->c_str()));
  GError *error = nullptr;
  // WATCH_MOVES: a rename within the folder comes as one notice with both names
  g_ptr<GFileMonitor> monitor(
      g_file_monitor_directory(dir.get(), G_FILE_MONITOR_WATCH_MOVES, nullptr, &error));
  if (!monitor) {
    std::string text = "Failed to watch folder: ";
    text += error != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    return fail(text);
  }
  m_running = std::make_unique<running>(*this, *folder, std::move(dir), std::move(monitor));
  return {};
}

} // namespace meme::host
