#include "commands/import_pictures.hpp"

#include "commands/folder_facts.hpp"
#include "commands/scan_folder.hpp"
#include "core/file_identity.hpp"
#include "core/file_compare.hpp"
#include "core/file_io.hpp"
#include "core/file_name.hpp"
#include "core/json_text.hpp"
#include "core/local_time.hpp"
#include "core/new_file.hpp"
#include "core/os_error.hpp"
#include "core/path_style.hpp"
#include "core/regular_file.hpp"
#include "media/clipboard_encodings.hpp"
#include "media/picture.hpp"
#include "media/picture_check.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <unordered_map>

namespace meme {

namespace {

// The extension a picture's bytes ask for; empty when they are no picture the program shows.
std::string_view sniffed_extension(std::string_view b) {
  if (b.size() >= 8 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8))
    return "png";
  if (b.size() >= 6 && (b.substr(0, 6) == "GIF87a" || b.substr(0, 6) == "GIF89a"))
    return "gif";
  if (b.size() >= 3 && b.substr(0, 3) == "\xff\xd8\xff")
    return "jpg";
  if (b.size() >= 12 && b.substr(0, 4) == "RIFF" && b.substr(8, 4) == "WEBP")
    return "webp";
  if (b.size() >= 26 && b.substr(0, 2) == "BM")
    return "bmp";
  return {};
}

std::uint32_t u32_at(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

// A bitmap without its file header (CF_DIB, CF_DIBV5) as a BMP file: the header's pixel offset
// counts the info header, the colour masks that follow a short one and the colour table.
std::string bmp_file_of_dib(std::string_view dib) {
  if (dib.size() < 40)
    return {};
  const std::uint32_t header = u32_at(dib, 0);
  const unsigned bits = static_cast<unsigned char>(dib[14]) |
                        static_cast<unsigned>(static_cast<unsigned char>(dib[15])) << 8;
  const std::uint32_t compression = u32_at(dib, 16);
  const std::uint32_t used = u32_at(dib, 32);
  std::uint64_t masks = 0;
  if (header == 40 && compression == 3)
    masks = 12; // BI_BITFIELDS
  else if (header == 40 && compression == 6)
    masks = 16; // BI_ALPHABITFIELDS
  const std::uint64_t colours = used != 0 ? used : (bits <= 8 ? (1u << bits) : 0);
  const std::uint64_t offset = 14 + std::uint64_t{header} + masks + colours * 4;
  const std::uint64_t size = 14 + dib.size();
  if (offset > size || size > UINT32_MAX)
    return {};
  std::string file(14, '\0');
  file[0] = 'B';
  file[1] = 'M';
  for (int i = 0; i < 4; ++i) {
    file[2 + i] = static_cast<char>((size >> (8 * i)) & 0xff);
    file[10 + i] = static_cast<char>((offset >> (8 * i)) & 0xff);
  }
  file.append(dib);
  return file;
}

// "name.ext" with " (n)" before the extension from the second name on; a stem that would make
// the name too long for the file system is cut short, the number and extension kept.
std::string numbered_name(std::string_view name, int n) {
  const std::string_view ext = name_extension(name);
  const std::string_view stem = ext.empty() ? name : name.substr(0, name.size() - ext.size() - 1);
  std::string tail = n == 1 ? std::string() : " (" + std::to_string(n) + ")";
  if (!ext.empty())
    tail.append(".").append(ext);
  return name_within_limit(stem, tail);
}

std::string pasted_name(const std::tm &now, std::string_view ext) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d_%02d%02d%02d", now.tm_year + 1900,
                now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec);
  return std::string("粘贴_") + stamp + "." + std::string(ext);
}

std::string quoted(std::string_view name) {
  return "「" + std::string(name) + "」";
}

// The folder's pictures by size: only a picture of the same size can have the same bytes, so
// most imports read no other file at all. The sizes come from the folder's facts index while it
// can answer for every picture of the folder; otherwise the folder is listed, once per import.
class folder_pictures {
public:
  explicit folder_pictures(std::string folder)
      : m_folder(std::move(folder)), m_facts(find_folder_facts(m_folder)) {}

  // The picture of the folder whose bytes are `bytes`, if there is one.
  [[nodiscard]] std::optional<std::string> find(std::string_view bytes) {
    std::vector<std::string> paths;
    if (auto indexed = m_listed || !m_facts ? std::nullopt : m_facts->paths_of_size(bytes.size()))
      paths = std::move(*indexed);
    else
      paths = listed_of_size(bytes.size());
    // written by this import: the index may not have them yet
    if (const auto added = m_added.find(bytes.size()); added != m_added.end())
      paths.insert(paths.end(), added->second.begin(), added->second.end());
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    for (const std::string &path : paths)
      if (auto same = file_holds(path, bytes); same && same.value())
        return path;
    return std::nullopt;
  }

  void add(const std::string &path, std::uint64_t size) {
    m_added[size].push_back(path);
    if (m_facts)
      if (auto identity = identity_of_target(path))
        m_facts->added(std::string(last_component(path)), *identity);
  }

private:
  std::vector<std::string> listed_of_size(std::uint64_t size) {
    if (!m_listed) {
      m_listed = true;
      picture_listing listing;
      if (listing.open(m_folder)) {
        for (std::string_view name; listing.next(name);) {
          std::string path = join_name(m_folder, name);
          if (auto info = query_path(path); info && info->is_regular)
            m_by_size[info->size].push_back(std::move(path));
        }
      }
    }
    const auto same_size = m_by_size.find(size);
    return same_size != m_by_size.end() ? same_size->second : std::vector<std::string>{};
  }

  std::string m_folder;
  std::shared_ptr<picture_facts_index> m_facts;
  bool m_listed = false;
  std::unordered_map<std::uint64_t, std::vector<std::string>> m_by_size;
  std::unordered_map<std::uint64_t, std::vector<std::string>> m_added;
};

// A picture ready to be written: its bytes (the ones that came, not a copy) and its name.
struct picture {
  shared_bytes bytes;
  std::string name;
};

result<picture> picture_of_data(const picture_data &data, const std::tm &now) {
  if (data.refused_size > 0 || data.bytes.size() > max_pasted_picture_bytes)
    return fail("图片太大，没有保存");
  const std::string_view bytes = data.bytes.view();
  const std::string_view ext = sniffed_extension(bytes);
  if (!ext.empty() && ext != "bmp") {
    if (auto decodes = media::check_picture(bytes, ext); !decodes)
      return fail("图片无法读取：" + decodes.error().message);
    return picture{data.bytes, pasted_name(now, ext)};
  }
  // A bitmap: kept as PNG, which every reader of the folder shows.
  std::string bmp;
  if (ext == "bmp")
    bmp = bytes;
  else if (data.type == "image/dib")
    bmp = bmp_file_of_dib(bytes);
  if (bmp.empty())
    return fail("收到的数据不是图片");
  return media::decode_bmp(bmp)
      .and_then([](const media::rgba_image &image) { return media::encode_png(image); })
      .transform_error([](error_info e) {
        e.message = "图片无法读取：" + e.message;
        return e;
      })
      .transform([&](std::string &&png) {
        return picture{std::move(png), pasted_name(now, "png")};
      });
}

result<picture> picture_of_file(const std::string &path, const std::tm &now) {
  const std::string_view name = last_component(path);
  if (path.find('\0') != std::string::npos || !query_path(path))
    return fail(quoted(name) + " 已不存在");
  auto opened = open_regular_file(path);
  if (!opened) {
    if (opened.refusal == open_refusal::not_regular)
      return fail(quoted(name) + " 不是图片");
    if (opened.refusal == open_refusal::too_large)
      return fail(quoted(name) + " 太大，没有保存");
    return fail(quoted(name) + " 无法读取：" + opened.error);
  }
  auto bytes = opened.file.read_all();
  if (!bytes)
    return fail(quoted(name) + " 无法读取：" + bytes.error().message);
  const std::string_view ext = sniffed_extension(bytes.value());
  if (ext.empty())
    return fail(quoted(name) + " 不是图片");
  if (auto decodes = media::check_picture(bytes.value(), ext); !decodes)
    return fail(quoted(name) + " 无法读取：" + decodes.error().message);
  return picture{std::move(bytes).value(), kept_file_name(name, ext, now)};
}

std::string write_failure(const error_info &e) {
  if (is_disk_full(e.code))
    return "磁盘空间不足，图片没有保存";
  return "保存图片失败：" + e.message;
}

std::string joined(const std::vector<std::string> &messages) {
  std::string text;
  for (const auto &m : messages)
    text += (text.empty() ? "" : "；") + m;
  return text;
}

} // namespace

std::string kept_file_name(std::string_view name, std::string_view ext, const std::tm &now) {
  // A name the folder could not list as it is, or could not hold, gets one that it can.
  if (!is_utf8(name) || name.empty() || name.front() == '.' || refused_name_code(name) != 0)
    return pasted_name(now, ext);
  std::string kept(name);
  if (!is_picture_name(kept))
    kept.append(".").append(ext);
  return kept;
}

result<import_outcome> import_pictures(const std::string &folder, const picture_sources &sources,
                                       const std::tm &now) {
  if (folder.empty() || folder.find('\0') != std::string::npos)
    return fail("文件夹不存在");
  if (auto info = query_path(folder); !info || !info->is_directory)
    return fail("文件夹不存在");

  import_outcome outcome;
  const std::size_t count = sources.data.size() + sources.files.size();
  if (count == 0) {
    if (!sources.text || !is_utf8(*sources.text))
      return fail("没有可以保存的图片");
    outcome.text = sources.text;
    return outcome;
  }
  if (count > max_import_sources)
    return fail("一次最多保存 " + std::to_string(max_import_sources) + " 个文件");

  folder_pictures index(folder);
  const auto keep = [&](result<picture> made) {
    if (!made) {
      outcome.refused.push_back(std::move(made).error().message);
      return;
    }
    picture &p = made.value();
    if (auto same = index.find(p.bytes.view())) {
      outcome.existing.push_back(std::move(*same));
      return;
    }
    auto written =
        write_new_file(folder, p.bytes.view(), [&](int n) { return numbered_name(p.name, n); });
    if (!written) {
      outcome.refused.push_back(write_failure(written.error()));
      return;
    }
    index.add(written.value(), p.bytes.size());
    outcome.added.push_back(std::move(written).value());
  };
  for (const auto &data : sources.data)
    keep(picture_of_data(data, now));
  for (const auto &file : sources.files)
    keep(picture_of_file(file, now));

  if (outcome.added.empty() && outcome.existing.empty())
    return fail(joined(outcome.refused));
  return outcome;
}

result<import_outcome> import_clipboard(app_handle &app, const std::string &folder) {
  auto sources = app.read_clipboard_pictures();
  if (!sources)
    return fail("无法读取剪贴板：" + sources.error().message);
  const auto &offered = sources.value();
  if (offered.data.empty() && offered.files.empty() && !offered.text)
    return fail("剪贴板是空的");
  return import_pictures(folder, offered, local_time_now());
}

result<import_outcome> import_dropped(app_handle &app, const std::string &folder) {
  const picture_sources dropped = app.take_dropped_pictures();
  if (dropped.data.empty() && dropped.files.empty())
    return fail("拖入的内容中没有图片");
  return import_pictures(folder, dropped, local_time_now());
}

} // namespace meme
