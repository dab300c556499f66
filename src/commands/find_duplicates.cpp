#include "commands/find_duplicates.hpp"

#include "commands/folder_facts.hpp"
#include "commands/scan_folder.hpp"
#include "commands/tagged_name.hpp"
#include "core/file_compare.hpp"
#include "core/file_identity.hpp"
#include "core/file_name.hpp"
#include "core/json_text.hpp"
#include "core/md5.hpp"
#include "core/parallel_for.hpp"
#include "core/regular_file.hpp"
#include "core/union_find.hpp"
#include "media/close_hashes.hpp"
#include "media/picture_file.hpp"
#include "media/picture_hash.hpp"
#include "media/thumbnail.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <memory>
#include <numeric>
#include <thread>
#include <tuple>
#include <unordered_map>

namespace meme {

namespace {

// One picture of the folder as it was listed.
struct listed {
  std::string name;
  std::string path;
  std::uint64_t size = 0;
  std::int64_t modified = 0;
  file_identity identity;
  std::vector<std::string> other_names;
  bool decodable = false;
  bool copy = false;       // holds the bytes of a picture before it by name
  bool hash_known = false; // `hash` was read from the cache or made
  std::optional<std::uint64_t> hash;
  std::unique_ptr<media::miniature> miniature; // made only for pictures whose hashes are close
  std::unique_ptr<media::detail> detail;       // only for those whose miniatures agree too
};

using classes = std::vector<std::vector<std::size_t>>; // of indexes into the pictures

// --- identical bytes -----------------------------------------------------------------------

// The pictures among `same_size` (of one size) that hold equal bytes, as classes of at least
// two. Digests sort a larger set first, so that each picture is compared with few others.
std::vector<std::vector<std::size_t>> equal_bytes(const std::vector<listed> &pictures,
                                                  const std::vector<std::size_t> &same_size) {
  std::vector<std::vector<std::size_t>> classes;
  const auto same = [&](std::size_t a, std::size_t b) {
    auto equal = same_bytes(pictures[a].path, pictures[b].path);
    return equal && equal.value();
  };
  if (same_size.size() == 2) {
    if (same(same_size[0], same_size[1]))
      classes.push_back(same_size);
    return classes;
  }
  std::vector<std::pair<std::uint64_t, std::size_t>> digests;
  for (const std::size_t i : same_size)
    if (auto digest = content_digest(pictures[i].path))
      digests.emplace_back(digest.value(), i);
  std::sort(digests.begin(), digests.end());
  for (std::size_t run = 0; run < digests.size();) {
    std::size_t end = run + 1;
    while (end < digests.size() && digests[end].first == digests[run].first)
      ++end;
    std::vector<std::vector<std::size_t>> found;
    for (std::size_t k = run; k < end && end - run > 1; ++k) {
      const std::size_t i = digests[k].second;
      auto home = std::find_if(found.begin(), found.end(),
                               [&](const auto &c) { return same(c.front(), i); });
      if (home != found.end())
        home->push_back(i);
      else
        found.push_back({i});
    }
    for (auto &c : found)
      if (c.size() > 1)
        classes.push_back(std::move(c));
    run = end;
  }
  return classes;
}

duplicate_picture shown(const listed &p) {
  const media::picture_size size = media::size_in_file_header(p.path);
  return {p.name,
          p.path,
          p.size,
          size.width,
          size.height,
          parse_tags_from_name(p.name),
          identity_text(p.identity),
          p.other_names};
}

// One entry for each file of `pictures` (in name order): of the names that lead to one file the
// one that is no symbolic link stays, else the first; the others become its other_names.
void one_name_per_file(std::vector<listed> &pictures) {
  std::vector<std::size_t> order(pictures.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  const auto key = [&](std::size_t i) {
    return std::tuple(pictures[i].identity.device, pictures[i].identity.file, i);
  };
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
  std::vector<char> dropped(pictures.size(), 0);
  for (std::size_t run = 0; run < order.size();) {
    std::size_t end = run + 1;
    while (end < order.size() &&
           same_file(pictures[order[end]].identity, pictures[order[run]].identity))
      ++end;
    if (end - run > 1) {
      const auto first = order.begin() + static_cast<std::ptrdiff_t>(run),
                 last = order.begin() + static_cast<std::ptrdiff_t>(end);
      const auto no_link = std::find_if(
          first, last, [&](std::size_t i) { return !is_symbolic_link(pictures[i].path); });
      const std::size_t kept = no_link != last ? *no_link : *first;
      for (auto i = first; i != last; ++i)
        if (*i != kept) {
          pictures[kept].other_names.push_back(pictures[*i].name);
          dropped[*i] = 1;
        }
    }
    run = end;
  }
  std::size_t at = 0;
  for (std::size_t i = 0; i < pictures.size(); ++i)
    if (!dropped[i]) {
      if (at != i)
        pictures[at] = std::move(pictures[i]);
      ++at;
    }
  pictures.resize(at);
}

// --- looks -------------------------------------------------------------------------------

void hash_picture(listed &p) {
  auto decoded = media::decode_file_within(p.path, media::looks_decode_side);
  if (!decoded)
    return;
  // Kept under the file as it was decoded, should it have changed since it was listed.
  p.size = decoded->size;
  p.modified = decoded->modified;
  p.hash = decoded->image ? media::difference_hash(decoded->image.value()) : std::nullopt;
  p.hash_known = true;
}

void make_miniature(listed &p) {
  auto decoded = media::decode_file_within(p.path, media::miniature_decode_side);
  if (!decoded || !decoded->image)
    return;
  // A picture changed since it was hashed is judged by neither.
  if (decoded->size != p.size || decoded->modified != p.modified) {
    p.hash_known = false;
    return;
  }
  p.miniature = std::make_unique<media::miniature>(media::colour_miniature(decoded->image.value()));
}

void make_detail(listed &p) {
  auto decoded = media::decode_file_within(p.path, media::detail_decode_side);
  if (!decoded || !decoded->image || decoded->size != p.size || decoded->modified != p.modified)
    return; // changed since: judged by nothing
  p.detail = std::make_unique<media::detail>(media::grey_detail(decoded->image.value()));
}

// --- the search, phase by phase ------------------------------------------------------------

class duplicates_search {
public:
  explicit duplicates_search(const duplicates_options &options)
      : m_options(options), m_meter(options.progress, options.progress_interval) {}

  result<duplicates_found> run(const std::string &folder_path) {
    if (auto done = list(folder_path); !done)
      return failure{done.error()};
    if (auto done = compare_bytes(); !done)
      return failure{done.error()};
    if (auto done = hash_looks(); !done)
      return failure{done.error()};
    if (auto done = check_miniatures(); !done)
      return failure{done.error()};
    if (auto done = compare_details(); !done)
      return failure{done.error()};
    return grouped();
  }

private:
  [[nodiscard]] bool stopped() const { return m_options.stopped && m_options.stopped(); }

  // Runs `work` on each of `items` on the search's threads, from `done` of the meter's total.
  result<void> on_threads(const std::vector<std::size_t> &items, std::size_t done,
                          void (*work)(listed &)) {
    const bool finished = parallel_for(
        items.size(), m_options.threads, [&](std::size_t k) { work(m_pictures[items[k]]); },
        {[this] { return stopped(); },
         [&](std::size_t finished_now) { m_meter.step(done + finished_now); }});
    if (!finished)
      return fail(std::string(search_stopped));
    return {};
  }

  // Listed, and each entry opened once: a refused one is never read again.
  result<void> list(const std::string &folder_path) {
    picture_listing listing;
    if (auto opened = listing.open(folder_path); !opened)
      return failure{opened.error()};
    const std::string prefix = folder_prefix(folder_path);
    m_meter.start("list", 0);
    for (std::string_view name; listing.next(name);) {
      if (stopped())
        return fail(std::string(search_stopped));
      if (!is_utf8(name))
        continue; // the page cannot be told of it, as the scan skips it
      std::string path = prefix + std::string(name);
      auto opened = open_regular_file(path);
      if (!opened) {
        ++m_found.skipped;
        continue;
      }
      if (opened.file.size() == 0)
        continue; // no picture, nothing to keep
      listed &p = m_pictures.emplace_back();
      p.name = name;
      p.path = std::move(path);
      p.size = opened.file.size();
      p.modified = opened.file.modified();
      p.identity = opened.file.identity();
      p.decodable = media::has_thumbnail_format(name);
      m_meter.step(m_pictures.size());
    }
    if (auto listed_all = listing.finish(); !listed_all)
      return failure{listed_all.error()};
    // By name, so that a group's first picture does not depend on the system's order.
    std::sort(m_pictures.begin(), m_pictures.end(),
              [](const listed &a, const listed &b) { return a.name < b.name; });
    one_name_per_file(m_pictures);
    m_found.pictures = m_pictures.size() + m_found.skipped;
    m_meter.end(m_pictures.size());
    return {};
  }

  // Bytes compared only among pictures of one size.
  result<void> compare_bytes() {
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> by_size;
    for (std::size_t i = 0; i < m_pictures.size(); ++i)
      by_size[m_pictures[i].size].push_back(i);
    classes same_sizes;
    std::size_t to_compare = 0;
    for (auto &[size, members] : by_size)
      if (members.size() > 1) {
        to_compare += members.size();
        same_sizes.push_back(std::move(members));
      }
    std::sort(same_sizes.begin(), same_sizes.end()); // in name order
    m_meter.start("bytes", to_compare);
    std::size_t compared = 0;
    for (const auto &same_size : same_sizes) {
      if (stopped())
        return fail(std::string(search_stopped));
      for (auto &c : equal_bytes(m_pictures, same_size)) {
        std::sort(c.begin(), c.end());
        for (std::size_t k = 1; k < c.size(); ++k)
          m_pictures[c[k]].copy = true;
        m_identical.push_back(std::move(c));
      }
      compared += same_size.size();
      m_meter.step(compared);
    }
    m_meter.end(compared);
    return {};
  }

  // What was made is kept, so a search stopped halfway goes on from there the next time.
  void keep_hashes() const {
    if (!m_options.facts)
      return;
    for (const listed &p : m_pictures)
      // under the file as it was listed, when it was still that file when decoded
      if (p.hash_known && p.size == p.identity.size &&
          p.modified == seconds_of(p.identity.modified_ns))
        m_options.facts->set_look_hash(p.name, p.identity, p.hash);
    m_options.facts->save();
  }

  static std::int64_t seconds_of(std::int64_t ns) {
    constexpr std::int64_t second = 1'000'000'000;
    return ns >= 0 ? ns / second : -((-ns + second - 1) / second);
  }

  // Looks: the hash of every picture that decodes here, once per identical group.
  result<void> hash_looks() {
    std::vector<std::size_t> to_hash;
    for (std::size_t i = 0; i < m_pictures.size(); ++i) {
      listed &p = m_pictures[i];
      if (!p.decodable)
        continue;
      if (m_options.facts)
        if (const auto kept = m_options.facts->facts_of(p.name, p.identity); kept && kept->hashed) {
          p.hash = kept->look_hash;
          p.hash_known = true;
        }
      if (p.copy)
        continue;
      m_candidates.push_back(i);
      if (!p.hash_known)
        to_hash.push_back(i);
    }
    const std::size_t already = m_candidates.size() - to_hash.size();
    m_meter.start("looks", m_candidates.size(), already);
    if (auto hashed = on_threads(to_hash, already, hash_picture); !hashed) {
      keep_hashes();
      return hashed;
    }
    m_meter.end(m_candidates.size());
    return {};
  }

  // Few bits set say little: two such hashes must share most of theirs.
  [[nodiscard]] bool close(std::size_t a, std::size_t b) const {
    const int distance = std::popcount(m_hashes[a] ^ m_hashes[b]);
    return 2 * distance <= std::popcount(m_hashes[a] | m_hashes[b]);
  }

  // Pictures whose hashes are close are told apart by their miniatures, made for them alone:
  // the pairs whose miniatures agree too.
  result<void> check_miniatures() {
    for (const std::size_t i : m_candidates)
      if (m_pictures[i].hash) {
        m_hashes.push_back(*m_pictures[i].hash);
        m_hashed.push_back(i);
      }
    m_has_close.assign(m_hashes.size(), 0);
    media::for_each_close_pair(m_hashes, similar_hash_distance, [&](std::size_t a, std::size_t b) {
      if (close(a, b))
        m_has_close[a] = m_has_close[b] = 1;
    });
    std::vector<std::size_t> to_check;
    for (std::size_t k = 0; k < m_hashes.size(); ++k)
      if (m_has_close[k])
        to_check.push_back(m_hashed[k]);
    m_meter.start("check", to_check.size());
    auto checked = on_threads(to_check, 0, make_miniature);
    keep_hashes();
    if (!checked)
      return checked;
    m_meter.end(to_check.size());

    media::for_each_close_pair(m_hashes, similar_hash_distance, [&](std::size_t a, std::size_t b) {
      const listed &x = m_pictures[m_hashed[a]], &y = m_pictures[m_hashed[b]];
      if (x.miniature && y.miniature && close(a, b) &&
          media::miniatures_alike(*x.miniature, *y.miniature))
        m_agreeing.emplace_back(a, b);
    });
    std::sort(m_agreeing.begin(), m_agreeing.end());
    m_agreeing.erase(std::unique(m_agreeing.begin(), m_agreeing.end()), m_agreeing.end());
    for (const std::size_t i : to_check)
      m_pictures[i].miniature.reset();
    return {};
  }

  // Pairs whose miniatures agree are compared in detail before they count as alike: the words
  // of a sticker may differ where a miniature's cells average them away.
  result<void> compare_details() {
    std::vector<char> needs_detail(m_hashes.size(), 0);
    for (const auto &[a, b] : m_agreeing)
      needs_detail[a] = needs_detail[b] = 1;
    std::vector<std::size_t> to_detail;
    for (std::size_t k = 0; k < m_hashes.size(); ++k)
      if (needs_detail[k])
        to_detail.push_back(m_hashed[k]);
    m_meter.start("compare", to_detail.size());
    if (auto compared = on_threads(to_detail, 0, make_detail); !compared)
      return compared;
    m_meter.end(to_detail.size());

    union_find alike(m_hashes.size());
    for (const auto &[a, b] : m_agreeing) {
      const listed &x = m_pictures[m_hashed[a]], &y = m_pictures[m_hashed[b]];
      if (x.detail && y.detail && alike.find(a) != alike.find(b) &&
          media::details_alike(*x.detail, *y.detail))
        alike.unite(a, b);
    }
    std::unordered_map<std::size_t, std::vector<std::size_t>> by_root;
    for (std::size_t k = 0; k < m_hashes.size(); ++k)
      if (m_has_close[k])
        by_root[alike.find(k)].push_back(m_hashed[k]); // in name order, as `m_hashed` is
    for (auto &[root, members] : by_root)
      if (members.size() > 1)
        m_similar.push_back(std::move(members));
    for (const std::size_t i : to_detail)
      m_pictures[i].detail.reset();
    return {};
  }

  // The identical groups first, each kind by its first name.
  duplicates_found grouped() {
    std::sort(m_identical.begin(), m_identical.end());
    std::sort(m_similar.begin(), m_similar.end());
    const auto group_of = [&](duplicate_kind kind, const std::vector<std::size_t> &members) {
      duplicate_group group{kind, {}};
      for (const std::size_t i : members)
        group.pictures.push_back(shown(m_pictures[i]));
      return group;
    };
    for (const auto &c : m_identical)
      m_found.groups.push_back(group_of(duplicate_kind::identical, c));
    for (const auto &c : m_similar)
      m_found.groups.push_back(group_of(duplicate_kind::similar, c));
    return std::move(m_found);
  }

  const duplicates_options &m_options;
  progress_meter m_meter;
  duplicates_found m_found;
  std::vector<listed> m_pictures; // by name once listed
  classes m_identical;
  std::vector<std::size_t> m_candidates; // the pictures whose looks count: decodable, no copy
  std::vector<std::uint64_t> m_hashes;   // of those that have one
  std::vector<std::size_t> m_hashed;     // the picture of each of m_hashes
  std::vector<char> m_has_close;         // by m_hashes: another hash is close to it
  std::vector<std::pair<std::size_t, std::size_t>> m_agreeing; // of m_hashes: miniatures agree
  classes m_similar;
};

std::atomic<std::uint64_t> newest_search{0};

} // namespace

result<duplicates_found> find_duplicates(const std::string &folder_path,
                                         const duplicates_options &options) {
  return duplicates_search(options).run(folder_path);
}

result<duplicates_found> find_duplicates(app_handle &app, const std::string &folder_path) {
  const std::uint64_t mine = ++newest_search;
  duplicates_options options;
  options.stopped = [mine] { return newest_search.load() != mine; };
  options.progress = [&app](const duplicates_progress &p) {
    app.send_event(duplicates_progress_event, duplicates_progress_json(p));
  };
  // Without the app data folder every picture is decoded again; the search still stands.
  options.facts = open_folder_facts(app, folder_path);
  // Half the cores: the window and its web view stay quick while the search runs.
  options.threads = std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u);
  return find_duplicates(folder_path, options);
}

void cancel_duplicates() {
  ++newest_search;
}

} // namespace meme
