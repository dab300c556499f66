// Deleting a tag carried by 10,000 pictures as the page does it: one rename_with_tags request
// per picture, in folder order, each sent as the page's request text through the dispatcher and
// its worker pool and awaited before the next. Against 10,000 bare rename(2) calls of the same
// files to the same new names. Prints both medians and their ratio.
//
//   bench_tag_delete [folder] [pictures] [rounds]     (default /tmp/meme_bench_tag_delete,
//                                                      10000, 5)

#include "bridge/dispatcher.hpp"
#include "commands/rename_with_tags.hpp"
#include "commands/tagged_name.hpp"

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

class bench_app_handle final : public meme::app_handle {
public:
  explicit bench_app_handle(fs::path data) : m_data(std::move(data)) {}
  meme::result<fs::path> app_data_dir() override { return m_data; }
  std::optional<std::string> pick_folder() override { return std::nullopt; }
  void send_event(std::string_view, std::string) override {}
  meme::result<void> start_installer(const meme::installer_file &) override {
    return meme::fail("not in a benchmark");
  }

private:
  fs::path m_data;
};

struct picture {
  std::string path;              // as the page knows it
  std::vector<std::string> tags; // what stays after the deletion
  std::string new_path;          // where the deletion puts it
};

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
    out.push_back({path.string(), kept, (dir / meme::build_tagged_name(name, kept)).string()});
  }
  ::sync();
  return out;
}

using clock_type = std::chrono::steady_clock;

double ms_since(clock_type::time_point start) {
  return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

double through_dispatcher(meme::dispatcher &dispatcher, const std::vector<picture> &pictures) {
  auto start = clock_type::now();
  for (const auto &p : pictures) {
    nlohmann::json request = {{"cmd", "rename_with_tags"},
                              {"args", {{"filePath", p.path}, {"tags", p.tags}}}};
    std::promise<meme::reply> answered;
    dispatcher.dispatch_request(request.dump(),
                                [&](meme::reply r) { answered.set_value(std::move(r)); });
    auto reply = answered.get_future().get();
    auto new_path = reply.ok ? nlohmann::json::parse(reply.body, nullptr, false) : nlohmann::json();
    if (!reply.ok || new_path != p.new_path) {
      std::fprintf(stderr, "rename_with_tags %s: %s\n", p.path.c_str(), reply.body.c_str());
      std::exit(1);
    }
  }
  return ms_since(start);
}

// The command's own work without the request, the thread hop and the reply: shows what the
// dispatcher's share of the per-picture time is.
double direct_calls(const std::vector<picture> &pictures) {
  auto start = clock_type::now();
  for (const auto &p : pictures) {
    auto renamed = meme::rename_with_tags(p.path, p.tags);
    if (!renamed || renamed.value() != p.new_path) {
      std::fprintf(stderr, "rename_with_tags %s failed\n", p.path.c_str());
      std::exit(1);
    }
  }
  return ms_since(start);
}

double bare_renames(const std::vector<picture> &pictures) {
  auto start = clock_type::now();
  for (const auto &p : pictures) {
    if (::rename(p.path.c_str(), p.new_path.c_str()) != 0) {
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
  if (pictures <= 0 || rounds <= 0) {
    std::fprintf(stderr, "usage: bench_tag_delete [folder] [pictures] [rounds]\n");
    return 2;
  }
  fs::path folder = root / "表情包";

  bench_app_handle app(root / "data");
  meme::worker_pool pool(8); // as many workers as the application's
  meme::dispatcher dispatcher(app, pool);

  std::vector<double> ours, direct, bare;
  for (int round = 0; round <= rounds; ++round) { // round 0 warms the caches, not counted
    auto set = make_folder(folder, pictures);
    double a = through_dispatcher(dispatcher, set);
    set = make_folder(folder, pictures);
    double c = direct_calls(set);
    set = make_folder(folder, pictures);
    double b = bare_renames(set);
    if (round > 0) {
      ours.push_back(a);
      direct.push_back(c);
      bare.push_back(b);
    }
  }
  fs::remove_all(root);

  double ours_ms = median(ours), direct_ms = median(direct), bare_ms = median(bare);
  std::printf("pictures            %d carrying \"%s\", median of %d rounds\n", pictures,
              deleted_tag.c_str(), rounds);
  std::printf("bare rename loop    %8.1f ms (%.1f us each)\n", bare_ms, 1000 * bare_ms / pictures);
  std::printf(
      "rename_with_tags    %8.1f ms (%.1f us each): request text, dispatcher, worker, reply\n",
      ours_ms, 1000 * ours_ms / pictures);
  std::printf(
      "direct calls        %8.1f ms (%.1f us each): rename_with_tags() alone, for reference\n",
      direct_ms, 1000 * direct_ms / pictures);
  std::printf("ratio               %8.2f (rename_with_tags requests / bare renames)\n",
              ours_ms / bare_ms);
}
