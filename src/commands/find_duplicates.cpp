#include "commands/find_duplicates.hpp"

#include "commands/scan_folder.hpp"
#include "commands/tagged_name.hpp"
#include "core/file_compare.hpp"
#include "core/file_identity.hpp"
#include "core/file_io.hpp"
#include "core/file_name.hpp"
#include "core/json_text.hpp"
#include "core/md5.hpp"
#include "core/regular_file.hpp"
#include "media/picture.hpp"
#include "media/picture_hash.hpp"
#include "media/thumbnail.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <exception>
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

class union_find {
public:
  explicit union_find(std::size_t n) : m_parent(n) {
    std::iota(m_parent.begin(), m_parent.end(), std::size_t{0});
  }
  std::size_t find(std::size_t i) {
    while (m_parent[i] != i)
      i = m_parent[i] = m_parent[m_parent[i]];
    return i;
  }
  void unite(std::size_t a, std::size_t b) {
    a = find(a), b = find(b);
    if (a != b)
      m_parent[std::max(a, b)] = std::min(a, b);
  }

private:
  std::vector<std::size_t> m_parent;
};

// Phases told to the progress function: at their start and end, and between not too often.
class progress_meter {
public:
  explicit progress_meter(const duplicates_options &options) : m_options(options) {}

  void start(std::string_view phase, std::size_t total, std::size_t done = 0) {
    m_phase = phase;
    m_total = total;
    tell(done);
  }
  void step(std::size_t done) {
    if (std::chrono::steady_clock::now() - m_last >= m_options.progress_interval)
      tell(done);
  }
  void end(std::size_t done) { tell(done); }

private:
  void tell(std::size_t done) {
    m_last = std::chrono::steady_clock::now();
    if (m_options.progress)
      m_options.progress({m_phase, done, m_total});
  }

  const duplicates_options &m_options;
  std::string_view m_phase;
  std::size_t m_total = 0;
  std::chrono::steady_clock::time_point m_last;
};

// --- the hashes kept between searches ------------------------------------------------------

// One line a picture: size, modification time, the hash in 16 hexadecimal digits or "-" for a
// picture without one, and the name, which ends the line. Miniatures are not kept: they are made
// only for the few pictures whose hashes are close, and cost more to keep than to make again.
constexpr std::string_view cache_head = "picture hashes 1\n";

struct cached_hash {
  std::uint64_t size = 0;
  std::int64_t modified = 0;
  std::optional<std::uint64_t> hash;
};

using hash_cache = std::unordered_map<std::string, cached_hash>;

// The next field of `line`, up to a space, which is taken off too.
std::optional<std::string_view> take_field(std::string_view &line) {
  const auto space = line.find(' ');
  if (space == std::string_view::npos)
    return std::nullopt;
  const std::string_view field = line.substr(0, space);
  line.remove_prefix(space + 1);
  return field;
}

template <typename T>
bool parse_number(std::optional<std::string_view> field, T &value, int base = 10) {
  if (!field || field->empty())
    return false;
  const auto [end, ec] = std::from_chars(field->data(), field->data() + field->size(), value, base);
  return ec == std::errc() && end == field->data() + field->size();
}

// A missing or damaged file is an empty cache: the pictures are only decoded again.
hash_cache read_hash_cache(const std::filesystem::path &file) {
  hash_cache cache;
  auto text = read_file_bytes(file);
  if (!text || !std::string_view(text.value()).starts_with(cache_head))
    return cache;
  std::string_view rest = std::string_view(text.value()).substr(cache_head.size());
  while (!rest.empty()) {
    const auto newline = rest.find('\n');
    if (newline == std::string_view::npos)
      break; // a line cut short
    std::string_view line = rest.substr(0, newline);
    rest.remove_prefix(newline + 1);
    cached_hash entry;
    if (!parse_number(take_field(line), entry.size) ||
        !parse_number(take_field(line), entry.modified))
      continue;
    const auto hash = take_field(line);
    std::uint64_t value = 0;
    if (hash == "-")
      entry.hash = std::nullopt;
    else if (parse_number(hash, value, 16))
      entry.hash = value;
    else
      continue;
    if (!line.empty())
      cache.insert_or_assign(std::string(line), entry);
  }
  return cache;
}

void write_hash_cache(const std::filesystem::path &file, const std::vector<listed> &pictures) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text(cache_head);
  for (const listed &p : pictures) {
    if (!p.hash_known || p.name.find('\n') != std::string::npos)
      continue;
    text += std::to_string(p.size) + ' ' + std::to_string(p.modified) + ' ';
    if (p.hash)
      for (int shift = 60; shift >= 0; shift -= 4)
        text += digits[(*p.hash >> shift) & 0xf];
    else
      text += '-';
    text.append(" ").append(p.name).append("\n");
  }
  (void)write_private_cache_file(file, text); // a cache that cannot be written is made again
}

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

// --- sizes of the pictures shown -----------------------------------------------------------

std::optional<media::picture_size> gif_size(std::string_view head) {
  if (head.size() < 10 || (!head.starts_with("GIF87a") && !head.starts_with("GIF89a")))
    return std::nullopt;
  const auto u16 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(head[at]) |
                                      static_cast<unsigned char>(head[at + 1]) << 8);
  };
  return media::picture_size{u16(6), u16(8)};
}

media::picture_size size_of(const std::string &path) {
  auto opened = open_regular_file(path);
  if (!opened)
    return {};
  std::string head(media::header_bytes, '\0');
  std::size_t got = 0;
  while (got < head.size()) {
    auto n = opened.file.read_some({head.data() + got, head.size() - got});
    if (!n || n.value() == 0)
      break;
    got += n.value();
  }
  head.resize(got);
  if (auto size = media::picture_size_in_header(path, head))
    return *size;
  return gif_size(head).value_or(media::picture_size{});
}

duplicate_picture shown(const listed &p) {
  const media::picture_size size = size_of(p.path);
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

// The picture decoded within `side`, opened afresh; nullopt when it cannot be read.
std::optional<result<media::rgba_image>> decoded_within(const listed &p, std::uint32_t side,
                                                        regular_file &file) {
  auto opened = open_regular_file(p.path);
  if (!opened)
    return std::nullopt;
  file = std::move(opened.file);
  return media::decode_picture_within(p.path, file, side);
}

void hash_picture(listed &p) {
  regular_file file;
  auto image = decoded_within(p, media::looks_decode_side, file);
  if (!image)
    return;
  // Kept under the file as it was decoded, should it have changed since it was listed.
  p.size = file.size();
  p.modified = file.modified();
  p.hash = *image ? media::difference_hash(image->value()) : std::nullopt;
  p.hash_known = true;
}

void make_miniature(listed &p) {
  regular_file file;
  auto image = decoded_within(p, media::miniature_decode_side, file);
  if (!image || !*image)
    return;
  // A picture changed since it was hashed is judged by neither.
  if (file.size() != p.size || file.modified() != p.modified) {
    p.hash_known = false;
    return;
  }
  p.miniature = std::make_unique<media::miniature>(media::colour_miniature(image->value()));
}

void make_detail(listed &p) {
  regular_file file;
  auto image = decoded_within(p, media::detail_decode_side, file);
  if (!image || !*image || file.size() != p.size || file.modified() != p.modified)
    return; // changed since: judged by nothing
  p.detail = std::make_unique<media::detail>(media::grey_detail(image->value()));
}

// Runs `work` on each of `items` on `threads` threads, the calling one among them, which also
// tells the meter how far they got (counting from `done`) and asks whether to stop. Answers false
// when stopped; the items not begun by then are left.
template <typename F>
bool run_on_threads(const std::vector<std::size_t> &items, unsigned threads,
                    const std::function<bool()> &stopped, progress_meter &meter, std::size_t done,
                    F work) {
  std::atomic<std::size_t> next{0}, finished{0};
  std::atomic<bool> halt{false};
  const auto work_next = [&] {
    const std::size_t k = next++;
    if (k >= items.size())
      return false;
    // A picture whose decoding throws (out of memory) is left out; a thread must not end the
    // process.
    try {
      work(items[k]);
    } catch (const std::exception &) {
    }
    ++finished;
    return true;
  };
  std::vector<std::thread> helpers;
  const auto count =
      static_cast<unsigned>(std::min<std::size_t>(std::max(threads, 1u), items.size()));
  for (unsigned t = 1; t < count; ++t)
    helpers.emplace_back([&] {
      while (!halt && work_next()) {
      }
    });
  bool was_stopped = false;
  while (!(was_stopped = stopped()) && work_next())
    meter.step(done + finished);
  halt = true;
  for (auto &helper : helpers)
    helper.join();
  return !was_stopped;
}

std::atomic<std::uint64_t> newest_search{0};

} // namespace

void for_each_close_pair(std::span<const std::uint64_t> hashes, int distance,
                         const std::function<void(std::size_t, std::size_t)> &visit) {
  if (distance < 0)
    return;
  // Equal hashes as one value, compared once.
  std::vector<std::pair<std::uint64_t, std::size_t>> sorted;
  sorted.reserve(hashes.size());
  for (std::size_t i = 0; i < hashes.size(); ++i)
    sorted.emplace_back(hashes[i], i);
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::uint64_t> values;
  std::vector<std::size_t> first_holder{0}; // holders of values[v]: sorted[first[v], first[v+1])
  for (std::size_t k = 0; k < sorted.size(); ++k) {
    if (k > 0 && sorted[k].first == sorted[k - 1].first)
      continue;
    if (k > 0)
      first_holder.push_back(k);
    values.push_back(sorted[k].first);
  }
  first_holder.push_back(sorted.size());
  const auto visit_holders = [&](std::size_t v, std::size_t w) {
    for (std::size_t k = first_holder[v]; k < first_holder[v + 1]; ++k)
      for (std::size_t l = v == w ? k + 1 : first_holder[w]; l < first_holder[w + 1]; ++l)
        visit(std::min(sorted[k].second, sorted[l].second),
              std::max(sorted[k].second, sorted[l].second));
  };
  for (std::size_t v = 0; v < values.size(); ++v)
    visit_holders(v, v);
  // Two hashes at most `distance` bits apart agree on at least one of distance + 1 blocks of
  // bits, so only hashes that share a block are compared. A block takes every (distance + 1)th
  // bit, so that it samples every row of the picture: the rows of a plain background are all 0
  // in many pictures, and a block of them alone would put those in one huge bucket.
  const int blocks = std::min(distance + 1, 64);
  std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed(values.size());
  struct entry {
    int bits; // set in the hash
    std::uint64_t hash;
    std::size_t value;
    bool operator<(const entry &other) const { return bits < other.bits; }
  };
  std::vector<entry> bucket;
  for (int b = 0; b < blocks; ++b) {
    std::uint64_t mask = 0;
    for (int bit = b; bit < 64; bit += blocks)
      mask |= std::uint64_t{1} << bit;
    for (std::size_t v = 0; v < values.size(); ++v)
      keyed[v] = {values[v] & mask, static_cast<std::uint32_t>(v)};
    std::sort(keyed.begin(), keyed.end());
    for (std::size_t run = 0; run < keyed.size();) {
      std::size_t end = run + 1;
      while (end < keyed.size() && keyed[end].first == keyed[run].first)
        ++end;
      // By bits set: hashes whose counts differ by more than `distance` are never compared.
      bucket.clear();
      for (std::size_t k = run; k < end; ++k) {
        const std::uint64_t hash = values[keyed[k].second];
        bucket.push_back({std::popcount(hash), hash, keyed[k].second});
      }
      std::sort(bucket.begin(), bucket.end());
      for (std::size_t x = 0; x < bucket.size(); ++x)
        for (std::size_t y = x + 1;
             y < bucket.size() && bucket[y].bits <= bucket[x].bits + distance; ++y)
          if (std::popcount(bucket[x].hash ^ bucket[y].hash) <= distance)
            visit_holders(bucket[x].value, bucket[y].value);
      run = end;
    }
  }
}

result<duplicates_found> find_duplicates(const std::string &folder_path,
                                         const duplicates_options &options) {
  const std::function<bool()> stopped = [&] { return options.stopped && options.stopped(); };
  progress_meter meter(options);
  duplicates_found found;

  // Listed, and each entry opened once: a refused one is never read again.
  picture_listing listing;
  if (auto opened = listing.open(folder_path); !opened)
    return failure{opened.error()};
  const std::string prefix = folder_prefix(folder_path);
  std::vector<listed> pictures;
  meter.start("list", 0);
  for (std::string_view name; listing.next(name);) {
    if (stopped())
      return fail(std::string(search_stopped));
    if (!is_utf8(name))
      continue; // the page cannot be told of it, as the scan skips it
    std::string path = prefix + std::string(name);
    auto opened = open_regular_file(path);
    if (!opened) {
      ++found.skipped;
      continue;
    }
    if (opened.file.size() == 0)
      continue; // no picture, nothing to keep
    listed &p = pictures.emplace_back();
    p.name = name;
    p.path = std::move(path);
    p.size = opened.file.size();
    p.modified = opened.file.modified();
    p.identity = opened.file.identity();
    p.decodable = media::has_thumbnail_format(name);
    meter.step(pictures.size());
  }
  if (auto listed_all = listing.finish(); !listed_all)
    return failure{listed_all.error()};
  // By name, so that a group's first picture does not depend on the system's order.
  std::sort(pictures.begin(), pictures.end(),
            [](const listed &a, const listed &b) { return a.name < b.name; });
  one_name_per_file(pictures);
  found.pictures = pictures.size() + found.skipped;
  meter.end(pictures.size());

  // Bytes compared only among pictures of one size.
  std::unordered_map<std::uint64_t, std::vector<std::size_t>> by_size;
  for (std::size_t i = 0; i < pictures.size(); ++i)
    by_size[pictures[i].size].push_back(i);
  std::vector<std::vector<std::size_t>> same_sizes;
  std::size_t to_compare = 0;
  for (auto &[size, members] : by_size)
    if (members.size() > 1) {
      to_compare += members.size();
      same_sizes.push_back(std::move(members));
    }
  std::sort(same_sizes.begin(), same_sizes.end()); // in name order
  std::vector<std::vector<std::size_t>> identical;
  meter.start("bytes", to_compare);
  std::size_t compared = 0;
  for (const auto &same_size : same_sizes) {
    if (stopped())
      return fail(std::string(search_stopped));
    for (auto &c : equal_bytes(pictures, same_size)) {
      std::sort(c.begin(), c.end());
      for (std::size_t k = 1; k < c.size(); ++k)
        pictures[c[k]].copy = true;
      identical.push_back(std::move(c));
    }
    compared += same_size.size();
    meter.step(compared);
  }
  meter.end(compared);

  // Looks: the hash of every picture that decodes here, once per identical group.
  hash_cache cache;
  if (options.hash_cache)
    cache = read_hash_cache(*options.hash_cache);
  std::vector<std::size_t> candidates, to_hash;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    listed &p = pictures[i];
    if (!p.decodable)
      continue;
    if (const auto kept = cache.find(p.name);
        kept != cache.end() && kept->second.size == p.size && kept->second.modified == p.modified) {
      p.hash = kept->second.hash;
      p.hash_known = true;
    }
    if (p.copy)
      continue;
    candidates.push_back(i);
    if (!p.hash_known)
      to_hash.push_back(i);
  }
  cache.clear();
  // What was made is kept, so a search stopped halfway goes on from there the next time.
  const auto keep_hashes = [&] {
    if (options.hash_cache)
      write_hash_cache(*options.hash_cache, pictures);
  };
  const std::size_t already = candidates.size() - to_hash.size();
  meter.start("looks", candidates.size(), already);
  if (!run_on_threads(to_hash, options.threads, stopped, meter, already,
                      [&](std::size_t i) { hash_picture(pictures[i]); })) {
    keep_hashes();
    return fail(std::string(search_stopped));
  }
  meter.end(candidates.size());

  // Pictures whose hashes are close are told apart by their miniatures, made for them alone.
  std::vector<std::uint64_t> hashes;
  std::vector<std::size_t> hashed;
  for (const std::size_t i : candidates)
    if (pictures[i].hash) {
      hashes.push_back(*pictures[i].hash);
      hashed.push_back(i);
    }
  // Few bits set say little: two such hashes must share most of theirs.
  const auto close = [&](std::size_t a, std::size_t b) {
    const int distance = std::popcount(hashes[a] ^ hashes[b]);
    return 2 * distance <= std::popcount(hashes[a] | hashes[b]);
  };
  std::vector<char> has_close(hashes.size(), 0);
  for_each_close_pair(hashes, similar_hash_distance, [&](std::size_t a, std::size_t b) {
    if (close(a, b))
      has_close[a] = has_close[b] = 1;
  });
  std::vector<std::size_t> to_check;
  for (std::size_t k = 0; k < hashes.size(); ++k)
    if (has_close[k])
      to_check.push_back(hashed[k]);
  meter.start("check", to_check.size());
  const bool checked = run_on_threads(to_check, options.threads, stopped, meter, 0,
                                      [&](std::size_t i) { make_miniature(pictures[i]); });
  keep_hashes();
  if (!checked)
    return fail(std::string(search_stopped));
  meter.end(to_check.size());

  // Pairs whose miniatures agree are compared in detail before they count as alike: the words
  // of a sticker may differ where a miniature's cells average them away.
  std::vector<std::pair<std::size_t, std::size_t>> agreeing;
  for_each_close_pair(hashes, similar_hash_distance, [&](std::size_t a, std::size_t b) {
    const listed &x = pictures[hashed[a]], &y = pictures[hashed[b]];
    if (x.miniature && y.miniature && close(a, b) &&
        media::miniatures_alike(*x.miniature, *y.miniature))
      agreeing.emplace_back(a, b);
  });
  std::sort(agreeing.begin(), agreeing.end());
  agreeing.erase(std::unique(agreeing.begin(), agreeing.end()), agreeing.end());
  for (const std::size_t i : to_check)
    pictures[i].miniature.reset();
  std::vector<char> needs_detail(hashes.size(), 0);
  for (const auto &[a, b] : agreeing)
    needs_detail[a] = needs_detail[b] = 1;
  std::vector<std::size_t> to_detail;
  for (std::size_t k = 0; k < hashes.size(); ++k)
    if (needs_detail[k])
      to_detail.push_back(hashed[k]);
  meter.start("compare", to_detail.size());
  if (!run_on_threads(to_detail, options.threads, stopped, meter, 0,
                      [&](std::size_t i) { make_detail(pictures[i]); }))
    return fail(std::string(search_stopped));
  meter.end(to_detail.size());

  union_find alike(hashes.size());
  for (const auto &[a, b] : agreeing) {
    const listed &x = pictures[hashed[a]], &y = pictures[hashed[b]];
    if (x.detail && y.detail && alike.find(a) != alike.find(b) &&
        media::details_alike(*x.detail, *y.detail))
      alike.unite(a, b);
  }
  std::unordered_map<std::size_t, std::vector<std::size_t>> by_root;
  for (std::size_t k = 0; k < hashes.size(); ++k)
    if (has_close[k])
      by_root[alike.find(k)].push_back(hashed[k]); // in name order, as `hashed` is
  std::vector<std::vector<std::size_t>> similar;
  for (auto &[root, members] : by_root)
    if (members.size() > 1)
      similar.push_back(std::move(members));
  for (const std::size_t i : to_detail)
    pictures[i].detail.reset();

  std::sort(identical.begin(), identical.end());
  std::sort(similar.begin(), similar.end());
  const auto group_of = [&](duplicate_kind kind, const std::vector<std::size_t> &members) {
    duplicate_group group{kind, {}};
    for (const std::size_t i : members)
      group.pictures.push_back(shown(pictures[i]));
    return group;
  };
  for (const auto &c : identical)
    found.groups.push_back(group_of(duplicate_kind::identical, c));
  for (const auto &c : similar)
    found.groups.push_back(group_of(duplicate_kind::similar, c));
  return found;
}

result<duplicates_found> find_duplicates(app_handle &app, const std::string &folder_path) {
  const std::uint64_t mine = ++newest_search;
  duplicates_options options;
  options.stopped = [mine] { return newest_search.load() != mine; };
  options.progress = [&app](const duplicates_progress &p) {
    app.send_event(duplicates_progress_event, R"({"phase":")" + std::string(p.phase) +
                                                  R"(","done":)" + std::to_string(p.done) +
                                                  R"(,"total":)" + std::to_string(p.total) + "}");
  };
  // Without the app data folder every picture is decoded again; the search still stands.
  if (auto dir = app.app_data_dir())
    if (auto key = md5_hex(folder_path))
      options.hash_cache = dir.value() / "picture_hashes" / (key.value() + ".txt");
  // Half the cores: the window and its web view stay quick while the search runs.
  options.threads = std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u);
  return find_duplicates(folder_path, options);
}

void cancel_duplicates() {
  ++newest_search;
}

} // namespace meme
