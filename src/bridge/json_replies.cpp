#include "bridge/json_replies.hpp"

#include "core/json_text.hpp"

#include <nlohmann/json.hpp>

namespace meme {

using nlohmann::json;

std::string text_of(const std::string &value) {
  return json(value).dump();
}

std::string text_of(const std::optional<std::string> &value) {
  return value ? text_of(*value) : "null";
}

std::string text_of(const std::vector<std::string> &values) {
  return json(values).dump();
}

std::string text_of(const file_identity &identity) {
  return text_of(identity_text(identity));
}

std::string text_of(const std::vector<std::optional<file_identity>> &identities) {
  json texts = json::array();
  for (const auto &identity : identities)
    texts.push_back(identity ? json(identity_text(*identity)) : json(nullptr));
  return texts.dump();
}

std::string text_of(const std::vector<meme_file> &files) {
  nlohmann::ordered_json records = nlohmann::ordered_json::array();
  for (const auto &f : files) {
    nlohmann::ordered_json &record = records.emplace_back();
    record["name"] = f.name;
    record["path"] = f.path;
    record["is_tagged"] = f.is_tagged;
    record["tags"] = f.tags;
  }
  return records.dump();
}

std::string text_of(const update_info &info) {
  nlohmann::ordered_json record;
  record["version"] = info.version;
  record["download_url"] = info.download_url;
  record["changelog"] = info.changelog;
  record["size"] = info.size;
  return record.dump();
}

std::string text_of(const import_outcome &outcome) {
  nlohmann::ordered_json record;
  record["added"] = outcome.added;
  record["existing"] = outcome.existing;
  record["refused"] = outcome.refused;
  record["text"] = outcome.text ? json(*outcome.text) : json(nullptr);
  return record.dump();
}

std::string text_of(const duplicates_found &found) {
  nlohmann::ordered_json groups = nlohmann::ordered_json::array();
  for (const auto &g : found.groups) {
    nlohmann::ordered_json &group = groups.emplace_back();
    group["kind"] = g.kind == duplicate_kind::identical ? "identical" : "similar";
    nlohmann::ordered_json &pictures = group["pictures"] = nlohmann::ordered_json::array();
    for (const auto &p : g.pictures) {
      nlohmann::ordered_json &picture = pictures.emplace_back();
      picture["path"] = p.path;
      picture["name"] = p.name;
      picture["size"] = p.size;
      picture["width"] = p.width;
      picture["height"] = p.height;
      picture["tags"] = p.tags;
      picture["identity"] = p.identity;
      picture["other_names"] = p.other_names;
    }
  }
  nlohmann::ordered_json record;
  record["groups"] = std::move(groups);
  record["pictures"] = found.pictures;
  record["skipped"] = found.skipped;
  return record.dump();
}

std::string text_of(const picture_words_known &known) {
  nlohmann::ordered_json readings = nlohmann::ordered_json::array();
  for (const auto &r : known.readings)
    readings.push_back({{"filePath", r.file_path}, {"text", r.text}});
  nlohmann::ordered_json record;
  record["readings"] = std::move(readings);
  record["done"] = known.done;
  record["total"] = known.total;
  return record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string text_of(const folder_import_outcome &outcome) {
  nlohmann::ordered_json record;
  record["added"] = outcome.added;
  json identities = json::array();
  for (const auto &identity : outcome.identities)
    identities.push_back(identity_text(identity));
  record["identities"] = std::move(identities);
  record["existing"] = outcome.existing;
  record["repeated"] = outcome.repeated;
  record["refused"] = outcome.refused;
  record["skipped"] = outcome.skipped;
  record["truncated"] = outcome.truncated;
  record["stopped"] = outcome.stopped;
  // a system's message in another encoding must not cost the list of what was added
  return record.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string text_of(const std::vector<sticker_folder> &folders) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto &f : folders)
    list.push_back({{"name", f.name}, {"path", f.path}});
  return list.dump();
}

namespace {

// A string literal appended in place. Text that is not UTF-8 (a system message in another
// encoding) has its bad bytes replaced rather than failing the whole reply.
void append_json_string(std::string &out, std::string_view text) {
  const std::size_t start = out.size();
  out.resize(start + json_string_bound(text.size()));
  char *const begin = out.data() + start;
  *begin = '"';
  char *end = write_json_chars_if_utf8(begin + 1, text);
  if (end == nullptr) {
    out.resize(start);
    out += json(std::string(text)).dump(-1, ' ', false, json::error_handler_t::replace);
    return;
  }
  *end++ = '"';
  out.resize(static_cast<std::size_t>(end - out.data()));
}

} // namespace

// Written without a document: a pass over 10,000 pictures answers in a fraction of a millisecond.
std::string text_of(const picture_outcomes &outcomes) {
  const auto &paths = outcomes.paths;
  const auto &identities = outcomes.identities;
  std::string list;
  list.reserve(2 + paths.size() * 160);
  list += '[';
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const auto &outcome = paths[i];
    if (list.size() > 1)
      list += ',';
    list += outcome ? R"({"path":)" : R"({"error":)";
    append_json_string(list, outcome ? std::string_view(outcome.value())
                                     : std::string_view(outcome.error().message));
    if (outcome) {
      list += R"(,"identity":)";
      if (i < identities.size() && identities[i]) {
        list += '"';
        append_identity_text(list, *identities[i]);
        list += '"';
      } else {
        list += "null";
      }
    }
    list += '}';
  }
  list += ']';
  return list;
}

std::string text_of(const std::vector<send_count> &counts) {
  nlohmann::ordered_json record = nlohmann::ordered_json::object();
  for (const auto &[path, count] : counts)
    record[path] = count;
  return record.dump();
}

std::string text_of(const picture_times &times) {
  nlohmann::ordered_json record;
  record["names"] = times.names;
  record["times"] = times.modified_ms;
  return record.dump();
}

std::string text_of(const desktop_state &state) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["closeToTray"] = state.settings.close_to_tray;
  out["startAtLogin"] = state.settings.start_at_login;
  out["trayAvailable"] = state.tray_available;
  return out.dump();
}

} // namespace meme
