#include "commands/folder_walk.hpp"

#include "commands/scan_folder.hpp"
#include "core/dir_reader.hpp"
#include "core/file_identity.hpp"
#include "core/file_io.hpp"
#include "core/file_name.hpp"
#include "core/json_text.hpp"
#include "core/native_path.hpp"
#include "core/path_style.hpp"

#include <deque>
#include <filesystem>
#include <set>
#include <utility>

namespace meme {

namespace {

namespace fs = std::filesystem;

std::string quoted(std::string_view name) {
  return "「" + std::string(name) + "」";
}

// Where a link leads, links on the way resolved; nullopt when it leads nowhere or in a loop.
std::optional<fs::path> resolved(const std::string &path) {
  std::error_code ec;
  fs::path target = fs::canonical(path_from_utf8(path), ec);
  if (ec)
    return std::nullopt;
  return target;
}

// Whether `path` (resolved) is `root` (resolved) or lies below it.
bool lies_within(const fs::path &path, const fs::path &root) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    if (r->empty() && std::next(r) == root.end())
      break; // a root ending in a separator ("/")
    if (p == path.end() || *p != *r)
      return false;
  }
  return true;
}

class walk {
public:
  walk(const std::function<bool()> &stopped, const walk_limits &limits)
      : m_stopped(stopped), m_limits(limits) {}

  result<walk_found> run(const std::string &root, const std::optional<std::string> &skip) {
    const auto info = root.find('\0') == std::string::npos ? query_path(root) : std::nullopt;
    if (!info || !info->is_directory)
      return fail("要导入的文件夹不存在");
    m_root = resolved(root);
    if (skip)
      m_skip = identity_of_target(*skip);
    if (!first_visit(root)) // only the folder the pictures go to, on the first visit
      return fail("这就是表情包文件夹，请选择另一个文件夹");
    m_pending.emplace_back(root, 0);
    while (!m_pending.empty() && !m_full) {
      if (m_stopped && m_stopped())
        break;
      auto [folder, depth] = std::move(m_pending.front());
      m_pending.pop_front();
      list(folder, depth);
    }
    return std::move(m_found);
  }

private:
  // False for the folder the pictures go to and for a folder met before.
  bool first_visit(const std::string &folder) {
    const auto id = identity_of_target(folder);
    if (!id)
      return true;
    if (m_skip && same_file(*id, *m_skip))
      return false;
    return m_seen.insert({id->device, id->file}).second;
  }

  void list(const std::string &folder, std::size_t depth) {
    dir_reader reader;
    if (auto opened = reader.open(folder); !opened) {
      m_found.refused.push_back("文件夹" + quoted(last_component(folder)) + " 无法读取：" +
                                opened.error().message);
      return;
    }
    for (dir_reader::entry e; reader.next(e);) {
      if (++m_entries > m_limits.entries) {
        m_found.truncated = m_full = true;
        return;
      }
      if (e.name.front() == '.')
        continue;
      if (!is_utf8(e.name)) {
        m_found.refused.push_back("一个名称无法识别的文件没有导入");
        continue;
      }
      std::string path = join_name(folder, e.name);
      if (e.type == dir_reader::kind::directory)
        enter(std::move(path), depth + 1);
      else if (e.type == dir_reader::kind::other)
        take_file(std::move(path), e.name);
      else
        judge(std::move(path), e.name, depth);
      if (m_full)
        return;
    }
    if (reader.error() != 0)
      m_found.refused.push_back("文件夹" + quoted(last_component(folder)) + " 没有读完");
  }

  void enter(std::string folder, std::size_t depth) {
    if (depth > m_limits.depth) {
      m_found.truncated = true; // the rest of the walk goes on
      return;
    }
    if (first_visit(folder))
      m_pending.emplace_back(std::move(folder), depth);
  }

  void take_file(std::string path, std::string_view name) {
    if (!name_extension(name).empty() && !is_picture_name(name)) {
      ++m_found.skipped;
      return;
    }
    if (m_found.files.size() >= m_limits.files) {
      m_found.truncated = m_full = true;
      return;
    }
    m_found.files.push_back(std::move(path));
  }

  // An entry whose kind the listing left open: a link, or any entry on some file systems.
  void judge(std::string path, std::string_view name, std::size_t depth) {
    if (!is_symbolic_link(path)) {
      const auto info = query_path(path);
      if (info && info->is_directory)
        enter(std::move(path), depth + 1);
      else
        take_file(std::move(path), name);
      return;
    }
    const auto target = resolved(path);
    if (!target) {
      m_found.refused.push_back(quoted(name) + " 是无法跟随的链接（目标不存在或循环），没有导入");
      return;
    }
    // Inside the tree the target is walked by its own name: the link is no picture of its own.
    if (m_root && lies_within(*target, *m_root))
      return;
    m_found.refused.push_back(quoted(name) + " 是指向导入的文件夹之外的链接，没有导入");
  }

  const std::function<bool()> &m_stopped;
  walk_limits m_limits;
  std::optional<fs::path> m_root;
  std::optional<file_identity> m_skip;
  std::set<std::pair<std::uint64_t, std::uint64_t>> m_seen;
  std::deque<std::pair<std::string, std::size_t>> m_pending;
  std::size_t m_entries = 0;
  bool m_full = false; // a limit of the whole walk was met: it ends
  walk_found m_found;
};

} // namespace

result<walk_found> walk_pictures(const std::string &root,
                                 const std::optional<std::string> &skip_folder,
                                 const std::function<bool()> &stopped, const walk_limits &limits) {
  return walk(stopped, limits).run(root, skip_folder);
}

} // namespace meme
