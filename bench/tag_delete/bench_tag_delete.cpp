// A tag carried by 10,000 pictures, deleted and renamed as the page does it: the pictures in
// folder order, a few hundred per rename_batch request, each request sent as the page's request
// text through the dispatcher and its worker pool and awaited before the next, every answered
// path checked. Each pass against bare rename(2) calls of the same files to the same new names.
// For reference, the deletion as it was done before the batch (one rename_with_tags request per
// picture) and as direct rename_with_tags() calls. Prints the medians and the ratios.
//
//   bench_tag_delete [folder] [pictures] [rounds] [batch]   (default /tmp/meme_bench_tag_delete,
//                                                           10000, 5, 250)

#include "bridge/dispatcher.hpp"
#include "commands/rename_with_tags.hpp"
#include "commands/tagged_name.hpp"
#include "core/file_identity.hpp"
#include "core/json_text.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const char *const other_tags[] = {"开心", "猫咪", "摸鱼", "funny", "cute", "lol"};
const char *const extensions[] = {"png", "jpg", "gif", "webp"};
const std::string deleted_tag = "表情";
const std::string renamed_to = "梗图";

class bench_app_handle final : public meme::app_handle {
public:
  explicit bench_app_handle(fs::path data) : m_data(std::move(data)) {}
  meme::result<fs::path> app_data_dir() override { return m_data; }
  std::optional<std::string> pick_folder(const std::optional<std::string> &) override {
    return std::nullopt;
  }
  void send_event(std::string_view, std::string) override {}
  meme::result<void> start_installer(const meme::installer_file &) override {
    return meme::fail("not in a benchmark");
  }

private:
  fs::path m_data;
};

struct picture {
  std::string path;                // as the page knows it
  std::vector<std::string> tags;   // what stays after the deletion
  std::string new_path;            // where the deletion puts it
  std::vector<std::string> rename; // the tags after renaming the tag
  std::string renamed_path;        // where renaming the tag puts it
};

enum class pass { deletion, rename };

const std::vector<std::string> &tags_after(const picture &p, pass kind) {
  return kind == pass::deletion ? p.tags : p.rename;
}

const std::string &path_after(const picture &p, pass kind) {
  return kind == pass::deletion ? p.new_path : p.renamed_path;
}

// A fresh folder of small files; each carries the deleted tag, most of them one more tag
// (every fifth only the deleted one: it keeps the marker with no tags, "pic0_taged_.png").
std::vector<picture> make_folder(const fs::path &dir, int pictures) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::vector<picture> out;
  out.reserve(static_cast<std::size_t>(pictures));
  for (int i = 0; i < pictures; ++i) {
    std::vector<std::string> kept;
    if (i % 5 != 0)
      kept.emplace_back(other_tags[i % std::size(other_tags)]);
    std::vector<std::string> carried = kept;
    carried.insert(carried.begin() + (i % 2 == 0 ? 0 : static_cast<long>(kept.size())),
                   deleted_tag);
    std::string base = "pic" + std::to_string(i) + "." + extensions[i % std::size(extensions)];
    std::string name = meme::build_tagged_name(base, carried);
    fs::path path = dir / name;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0 || ::write(fd, "x", 1) != 1) {
      std::perror(path.c_str());
      std::exit(1);
    }
    ::close(fd);
    std::vector<std::string> renamed = carried;
    std::replace(renamed.begin(), renamed.end(), deleted_tag, renamed_to);
    out.push_back({path.string(), kept, (dir / meme::build_tagged_name(name, kept)).string(),
                   renamed, (dir / meme::build_tagged_name(name, renamed)).string()});
  }
  ::sync();
  return out;
}

using clock_type = std::chrono::steady_clock;

double ms_since(clock_type::time_point start) {
  return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

meme::reply request(meme::dispatcher &dispatcher, const std::string &message) {
  std::promise<meme::reply> answered;
  dispatcher.dispatch_request(message, [&](meme::reply r) { answered.set_value(std::move(r)); });
  return answered.get_future().get();
}

[[noreturn]] void wrong(const std::string &path, const std::string &answer) {
  std::fprintf(stderr, "%s: %s\n", path.c_str(), answer.c_str());
  std::exit(1);
}

void append_string(std::string &out, const std::string &text) {
  const std::size_t start = out.size();
  out.resize(start + meme::json_string_bound(text.size()));
  char *end = meme::write_json_string(out.data() + start, text);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

// The reply each batch must give, byte for byte, made before the clock starts.
std::vector<std::string> expected_replies(const std::vector<picture> &pictures, pass kind,
                                          std::size_t batch) {
  std::vector<std::string> replies;
  for (std::size_t from = 0; from < pictures.size(); from += batch) {
    const std::size_t to = std::min(pictures.size(), from + batch);
    std::string reply = "[";
    for (std::size_t i = from; i < to; ++i) {
      reply += i == from ? R"({"path":)" : R"(,{"path":)";
      append_string(reply, path_after(pictures[i], kind));
      // a rename keeps the file's identity: the one it has now is the one the reply names
      reply += R"(,"identity":)";
      append_string(reply, meme::identity_text(*meme::identity_of(pictures[i].path)));
      reply += '}';
    }
    replies.push_back(reply + "]");
  }
  return replies;
}

// As the page's store does it: `batch` pictures per rename_batch request. The page's own share
// (JSON.stringify of the request, JSON.parse of the reply) is V8's, a small part of what
// nlohmann's documents would cost here: the request is written with the project's string writer,
// and the reply is compared whole with the one expected, which checks every answered path.
double in_batches(meme::dispatcher &dispatcher, const std::vector<picture> &pictures, pass kind,
                  std::size_t batch) {
  const auto expected = expected_replies(pictures, kind, batch);
  auto start = clock_type::now();
  for (std::size_t from = 0; from < pictures.size(); from += batch) {
    const std::size_t to = std::min(pictures.size(), from + batch);
    std::string text = R"({"cmd":"rename_batch","args":{"renames":[)";
    for (std::size_t i = from; i < to; ++i) {
      text += i == from ? R"({"filePath":)" : R"(,{"filePath":)";
      append_string(text, pictures[i].path);
      text += R"(,"tags":[)";
      const auto &tags = tags_after(pictures[i], kind);
      for (std::size_t t = 0; t < tags.size(); ++t) {
        if (t > 0)
          text += ',';
        append_string(text, tags[t]);
      }
      text += "]}";
    }
    text += "]}}";
    auto reply = request(dispatcher, text);
    if (!reply.ok || reply.body != expected[from / batch])
      wrong(pictures[from].path, reply.body);
  }
  return ms_since(start);
}

// The deletion as it was before the batch: one request per picture.
double one_request_each(meme::dispatcher &dispatcher, const std::vector<picture> &pictures) {
  auto start = clock_type::now();
  for (const auto &p : pictures) {
    auto reply =
        request(dispatcher, nlohmann::json{{"cmd", "rename_with_tags"},
                                           {"args", {{"filePath", p.path}, {"tags", p.tags}}}}
                                .dump());
    auto new_path = reply.ok ? nlohmann::json::parse(reply.body, nullptr, false) : nlohmann::json();
    if (!reply.ok || new_path != p.new_path)
      wrong(p.path, reply.body);
  }
  return ms_since(start);
}

// The command's own work without the request, the thread hop and the reply: shows what the
// dispatcher's share of the per-picture time is.
double direct_calls(const std::vector<picture> &pictures) {
  auto start = clock_type::now();
  for (const auto &p : pictures) {
    auto renamed = meme::rename_with_tags(p.path, p.tags);
    if (!renamed || renamed.value() != p.new_path)
      wrong(p.path, renamed ? renamed.value() : renamed.error().message);
  }
  return ms_since(start);
}

double bare_renames(const std::vector<picture> &pictures, pass kind) {
  auto start = clock_type::now();
  for (const auto &p : pictures) {
    if (::rename(p.path.c_str(), path_after(p, kind).c_str()) != 0) {
      std::perror(p.path.c_str());
      std::exit(1);
    }
  }
  return ms_since(start);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  auto n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv) {
  fs::path root = argc > 1 ? argv[1] : "/tmp/meme_bench_tag_delete";
  int pictures = argc > 2 ? std::atoi(argv[2]) : 10000;
  int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
  int batch = argc > 4 ? std::atoi(argv[4]) : 250; // as the page's store sends them
  if (pictures <= 0 || rounds <= 0 || batch <= 0) {
    std::fprintf(stderr, "usage: bench_tag_delete [folder] [pictures] [rounds] [batch]\n");
    return 2;
  }
  fs::path folder = root / "表情包";

  bench_app_handle app(root / "data");
  meme::worker_pool pool(8); // as many workers as the application's
  meme::dispatcher dispatcher(app, pool);
  const auto per_batch = static_cast<std::size_t>(batch);

  // Each measure on a fresh folder, its bare baseline right after it on another.
  std::vector<double> deletion, deletion_bare, rename, rename_bare, each, direct;
  for (int round = 0; round <= rounds; ++round) { // round 0 warms the caches, not counted
    double d = in_batches(dispatcher, make_folder(folder, pictures), pass::deletion, per_batch);
    double db = bare_renames(make_folder(folder, pictures), pass::deletion);
    double r = in_batches(dispatcher, make_folder(folder, pictures), pass::rename, per_batch);
    double rb = bare_renames(make_folder(folder, pictures), pass::rename);
    double e = one_request_each(dispatcher, make_folder(folder, pictures));
    double c = direct_calls(make_folder(folder, pictures));
    if (round > 0) {
      deletion.push_back(d);
      deletion_bare.push_back(db);
      rename.push_back(r);
      rename_bare.push_back(rb);
      each.push_back(e);
      direct.push_back(c);
    }
  }
  fs::remove_all(root);

  const double n = pictures;
  auto line = [&](const char *what, double ms, const char *note) {
    std::printf("%-28s %8.1f ms (%.1f us each)%s\n", what, ms, 1000 * ms / n, note);
  };
  std::printf(
      "pictures                     %d carrying \"%s\", median of %d rounds, %d per batch\n",
      pictures, deleted_tag.c_str(), rounds, batch);
  line("delete: bare rename loop", median(deletion_bare), "");
  line("delete: rename_batch", median(deletion), ": request texts, dispatcher, worker, replies");
  line("rename: bare rename loop", median(rename_bare), "");
  line("rename: rename_batch", median(rename), ": the same, to the renamed tag");
  line("delete: one request each", median(each), ": rename_with_tags per picture, for reference");
  line("delete: direct calls", median(direct), ": rename_with_tags() alone, for reference");
  std::printf("ratio delete %8.2f (rename_batch / bare renames)\n",
              median(deletion) / median(deletion_bare));
  std::printf("ratio rename %8.2f (rename_batch / bare renames)\n",
              median(rename) / median(rename_bare));
  std::printf("ratio one request each %8.2f (for reference)\n",
              median(each) / median(deletion_bare));
}
