#include "bridge/command_table.hpp"

#include "bridge/arguments.hpp"
#include "bridge/reply_parts.hpp"
#include "commands/app_version.hpp"
#include "commands/apply_update.hpp"
#include "commands/check_for_updates.hpp"
#include "commands/copy_image_file.hpp"
#include "commands/download_update.hpp"
#include "commands/find_duplicates.hpp"
#include "commands/import_pictures.hpp"
#include "commands/recently_sent.hpp"
#include "commands/rename_batch.hpp"
#include "commands/rename_with_tags.hpp"
#include "commands/restore_names.hpp"
#include "commands/scan_folder.hpp"
#include "commands/scan_listing.hpp"
#include "commands/select_folder.hpp"
#include "commands/settings.hpp"
#include "commands/start_file_drag.hpp"
#include "commands/tags.hpp"
#include "commands/trash_picture.hpp"
#include "commands/watch_folder.hpp"
#include "core/file_identity.hpp"
#include "core/json_text.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <span>

namespace meme {
namespace {

using nlohmann::json;

std::string text_of(const json &value) {
  return value.dump();
}

std::string text_of(const std::string &value) {
  return json(value).dump();
}

std::string text_of(const std::optional<std::string> &value) {
  return value ? text_of(*value) : "null";
}

// The compact records, keys in the page's order.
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

// One outcome per picture of a batch, in order: {"path": new path, "identity": the file's} or
// {"error": text}; the identity (of the file left at the path, for the undo journal) is null where
// it could not be asked. Written without a document: a pass over 10,000 pictures answers in a
// fraction of a millisecond.
std::string text_of(const std::vector<result<std::string>> &outcomes,
                    const std::vector<std::optional<file_identity>> &identities) {
  std::string list;
  list.reserve(2 + outcomes.size() * 160);
  list += '[';
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    const auto &outcome = outcomes[i];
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

// A rename keeps the file's identity: the one asked before it is that of the file it left, and
// a file another program puts at the old path meanwhile is never taken for it.
std::vector<std::optional<file_identity>> identities_before(std::span<const std::string> paths) {
  std::vector<std::optional<file_identity>> identities;
  identities.reserve(paths.size());
  for (const auto &path : paths)
    identities.push_back(identity_of(path));
  return identities;
}

// Every rename of pictures the page asks for (a save, a pass over a tag, an undo) comes here
// once done, a whole batch at a time: what must follow the application's own renames hooks in
// here. The recently sent list follows the pictures; the renames stand whatever becomes of it.
void follow_renames(app_handle &app, const std::vector<std::string> &from,
                    const std::vector<result<std::string>> &outcomes) {
  std::vector<picture_rename> renamed;
  for (std::size_t i = 0; i < outcomes.size(); ++i)
    if (outcomes[i])
      renamed.push_back({from[i], outcomes[i].value()});
  if (!renamed.empty())
    (void)recently_sent_renamed(app, renamed);
}

template <typename T> result<std::string> as_text(const result<T> &outcome) {
  return outcome.transform([](const T &value) { return text_of(value); });
}

result<std::string> as_text(const result<void> &outcome) {
  return outcome.transform([] { return std::string("null"); });
}

// Arguments are decoded into locals first, in the order of the command's parameters.
const auto table = std::to_array<command>({
    {"scan_folder",
     [](const json &args, app_handle &) -> result<std::string> {
       auto folder_path = arg<std::string>(args, "folderPath");
       // A listing, not records: a hundred thousand records cross the page's bridge in a
       // fraction of the time, and the page expands them (ui/stores/scanListing.ts).
       return scan_folder_listing(folder_path).transform([](const std::string &listing) {
         return numbered_part(listing, 0);
       });
     },
     [](const json &args, app_handle &, const part_sink &part) {
       auto folder_path = arg<std::string>(args, "folderPath");
       // The page expands the first part while the rest is listed and sent.
       return scan_folder_listing_parts(folder_path, scan_part_sizes{1024, 8192}, part);
     },
     [](const json &args, app_handle &) {
       auto folder_path = arg<std::string>(args, "folderPath");
       return as_text(scan_folder(folder_path));
     }},
    {"rename_with_tags",
     [](const json &args, app_handle &app) {
       auto file_path = arg<std::string>(args, "filePath");
       auto tags = arg<std::vector<std::string>>(args, "tags");
       auto renamed = rename_with_tags(file_path, tags);
       follow_renames(app, {file_path}, {renamed});
       return as_text(renamed);
     }},
    // Passes over many pictures: one request per few hundred renames, each with its own outcome.
    {"rename_batch",
     [](const json &args, app_handle &app) -> result<std::string> {
       auto renames = arg<std::vector<rename_request>>(args, "renames");
       std::vector<std::string> from;
       from.reserve(renames.size());
       for (const auto &request : renames)
         from.push_back(request.file_path);
       std::vector<std::optional<file_identity>> identities;
       identities.reserve(renames.size());
       auto outcomes = rename_batch(renames, [&](const rename_request &request) {
         identities.push_back(identity_of(request.file_path));
         return rename_with_tags(request.file_path, request.tags);
       });
       follow_renames(app, from, outcomes);
       return text_of(outcomes, identities);
     }},
    // Undo: exact names put back, untagged ones included, each only while its path holds the
    // file the step left there; one outcome per picture.
    {"restore_names",
     [](const json &args, app_handle &app) -> result<std::string> {
       auto file_paths = arg<std::vector<std::string>>(args, "filePaths");
       auto names = arg<std::vector<std::string>>(args, "names");
       auto identities = arg<std::vector<std::optional<std::string>>>(args, "identities");
       if (file_paths.size() != names.size() || file_paths.size() != identities.size())
         return fail("filePaths, names and identities differ in length");
       std::vector<name_restore> restores;
       restores.reserve(file_paths.size());
       for (std::size_t i = 0; i < file_paths.size(); ++i)
         restores.push_back({file_paths[i], names[i], identities[i]});
       auto left = identities_before(file_paths);
       auto outcomes = restore_names(restores);
       follow_renames(app, file_paths, outcomes);
       return text_of(outcomes, left);
     }},
    // The identity of each file (identity_text), null where it cannot be asked: a save asks it
    // of its picture before the rename, which keeps it.
    {"identify_files",
     [](const json &args, app_handle &) -> result<std::string> {
       auto file_paths = arg<std::vector<std::string>>(args, "filePaths");
       json identities = json::array();
       for (const auto &identity : identities_before(file_paths))
         identities.push_back(identity ? json(identity_text(*identity)) : json(nullptr));
       return text_of(identities);
     }},
    {"select_folder",
     [](const json &, app_handle &app) -> result<std::string> {
       return text_of(select_folder(app));
     }},
    {"load_tags",
     [](const json &, app_handle &app) -> result<std::string> {
       return load_tags(app).transform(
           [](const std::vector<std::string> &tags) { return text_of(json(tags)); });
     }},
    {"save_tags",
     [](const json &args, app_handle &app) {
       auto tags = arg<std::vector<std::string>>(args, "tags");
       return as_text(save_tags(app, tags));
     }},
    {"load_settings", [](const json &, app_handle &app) { return as_text(load_settings(app)); }},
    {"save_settings",
     [](const json &args, app_handle &app) {
       auto folder_path = arg<std::string>(args, "folderPath");
       return as_text(save_settings(app, folder_path));
     }},
    {"check_for_updates", [](const json &, app_handle &) { return as_text(check_for_updates()); }},
    {"download_update",
     [](const json &args, app_handle &app) {
       auto download_url = arg<std::string>(args, "downloadUrl");
       return as_text(download_update(app, download_url));
     }},
    {"apply_update", [](const json &, app_handle &app) { return as_text(apply_update(app)); }},
    {"copy_image_file",
     [](const json &args, app_handle &app) {
       auto file_path = arg<std::string>(args, "filePath");
       auto copied = copy_image_file(app, file_path);
       // the list is a convenience: the copy stands whatever becomes of it
       if (copied)
         (void)record_recently_sent(app, file_path);
       return as_text(copied);
     }},
    {"get_recently_sent",
     [](const json &, app_handle &app) -> result<std::string> {
       return load_recently_sent(app).transform(
           [](const std::vector<std::string> &paths) { return text_of(json(paths)); });
     }},
    {"start_file_drag",
     [](const json &args, app_handle &app) {
       auto file_path = arg<std::string>(args, "filePath");
       return as_text(start_file_drag(app, file_path));
     }},
    {"import_clipboard",
     [](const json &args, app_handle &app) {
       auto folder_path = arg<std::string>(args, "folderPath");
       return as_text(import_clipboard(app, folder_path));
     }},
    {"import_dropped",
     [](const json &args, app_handle &app) {
       auto folder_path = arg<std::string>(args, "folderPath");
       return as_text(import_dropped(app, folder_path));
     }},
    // Answers the identity of the file that went, by which restore_trashed finds it again.
    {"trash_picture",
     [](const json &args, app_handle &) {
       auto file_path = arg<std::string>(args, "filePath");
       // only a keep in the duplicates view names a file to spare
       auto spare_identity = args.contains("spareIdentity")
                                 ? arg<std::optional<std::string>>(args, "spareIdentity")
                                 : std::nullopt;
       return trash_picture(file_path, spare_identity).transform(
           [](const file_identity &identity) { return text_of(identity_text(identity)); });
     }},
    // Undo of a delete: each picture back from the trash under its name, never over another
    // file; one outcome per picture ({"path"} or {"error": the sentence the page shows}).
    {"restore_trashed",
     [](const json &args, app_handle &) -> result<std::string> {
       auto file_paths = arg<std::vector<std::string>>(args, "filePaths");
       auto identities = arg<std::vector<std::optional<std::string>>>(args, "identities");
       if (file_paths.size() != identities.size())
         return fail("filePaths and identities differ in length");
       std::vector<result<std::string>> outcomes;
       std::vector<std::optional<file_identity>> restored;
       for (std::size_t i = 0; i < file_paths.size(); ++i) {
         // without an identity no file in the trash can be known for the picture
         const std::string identity = identities[i].value_or("");
         auto back = restore_trashed_picture(file_paths[i], identity);
         outcomes.push_back(back.transform([&] { return file_paths[i]; }));
         restored.push_back(back ? parse_identity(identity) : std::nullopt);
       }
       return text_of(outcomes, restored);
     }},
    // The live folder: what other programs change in it reaches the page as events.
    {"watch_folder",
     [](const json &args, app_handle &app) {
       auto folder_path = arg<std::optional<std::string>>(args, "folderPath");
       return as_text(watch_folder(app, folder_path));
     }},
    // Runs until done, with progress events; a newer search or a cancel stops it.
    {"find_duplicates",
     [](const json &args, app_handle &app) {
       auto folder_path = arg<std::string>(args, "folderPath");
       return as_text(find_duplicates(app, folder_path));
     }},
    {"cancel_duplicates",
     [](const json &, app_handle &) -> result<std::string> {
       cancel_duplicates();
       return std::string("null");
     }},
    {"minimize_window",
     [](const json &, app_handle &app) { return as_text(app.minimize_window()); }},
    {"get_app_version",
     [](const json &, app_handle &) -> result<std::string> {
       return text_of(std::string(get_app_version()));
     }},
});

} // namespace

std::span<const command> command_table() {
  return table;
}

const command *find_command(std::string_view name) {
  for (const auto &cmd : table)
    if (cmd.name == name)
      return &cmd;
  return nullptr;
}

} // namespace meme
