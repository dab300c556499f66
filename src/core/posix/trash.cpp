#include "core/trash.hpp"

#include "core/file_io.hpp"
#include "core/os_error.hpp"

#include <gio/gio.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <optional>
#include <vector>

namespace meme {

namespace {
struct g_object_unref_deleter {
  void operator()(void *object) const { g_object_unref(object); }
};
struct g_error_free_deleter {
  void operator()(GError *error) const { g_error_free(error); }
};
struct g_free_deleter {
  void operator()(void *memory) const { g_free(memory); }
};

struct trash_folder {
  std::string path;   // holds files/ and info/
  std::string topdir; // the volume's top for a volume's own trash, empty for the home trash
};

// The trash folders a file of `folder` may have gone to, as g_file_trash chooses them: the home
// trash, and the two forms of a volume's own trash at the top of the folder's volume.
std::vector<trash_folder> trash_folders_for(const std::string &folder) {
  std::vector<trash_folder> folders{{std::string(g_get_user_data_dir()) + "/Trash", {}}};
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0)
    return folders;
  std::string top = folder;
  while (top.size() > 1) {
    const std::size_t slash = top.rfind('/');
    const std::string parent = slash == 0 ? "/" : top.substr(0, slash);
    struct stat up {};
    if (::stat(parent.c_str(), &up) != 0 || up.st_dev != st.st_dev)
      break;
    top = parent;
  }
  const std::string uid = std::to_string(::getuid());
  const std::string base = top == "/" ? "" : top;
  folders.push_back({base + "/.Trash/" + uid, top});
  folders.push_back({base + "/.Trash-" + uid, top});
  return folders;
}

// The original path a .trashinfo file names: absolute, or under the volume's top.
std::optional<std::string> original_path_of(const std::string &info_file,
                                            const std::string &topdir) {
  std::ifstream in(info_file);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.starts_with("Path="))
      continue;
    std::unique_ptr<char, g_free_deleter> path(g_uri_unescape_string(line.c_str() + 5, nullptr));
    if (!path)
      return std::nullopt;
    std::string original = path.get();
    if (!original.starts_with('/'))
      original = (topdir == "/" ? "" : topdir) + "/" + original;
    return original;
  }
  return std::nullopt;
}

} // namespace

// GIO follows the freedesktop trash layout: the home trash for files on the home's volume, a
// .Trash-<uid> folder at the top of any other volume, and a refusal where neither can be had
// (system mounts, read-only volumes) rather than a deletion.
result<void> move_to_trash(const std::string &path) {
  std::unique_ptr<GFile, g_object_unref_deleter> file(g_file_new_for_path(path.c_str()));
  GError *raw = nullptr;
  if (g_file_trash(file.get(), nullptr, &raw))
    return {};
  std::unique_ptr<GError, g_error_free_deleter> error(raw);
  return fail(error_info{error->code, error->message});
}

// A move into the trash keeps the file's inode, size and time, so the trashed file is the entry
// of a trash folder with that identity whose information names the original path.
result<void> restore_from_trash(const std::string &original_path, const file_identity &identity) {
  const std::size_t slash = original_path.rfind('/');
  if (slash == std::string::npos || original_path.find('\0') != std::string::npos)
    return fail(error_info{not_in_trash, "not in the trash"});
  const std::string folder = slash == 0 ? "/" : original_path.substr(0, slash);
  for (const auto &trash : trash_folders_for(folder)) {
    const std::string files = trash.path + "/files";
    std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(files.c_str()), ::closedir);
    if (!dir)
      continue;
    while (const dirent *entry = ::readdir(dir.get())) {
      // the inode in the listing spares a lookup of every other file in the trash
      if (entry->d_ino != identity.file)
        continue;
      const std::string name = entry->d_name;
      const std::string trashed = files + "/" + name;
      if (identity_of(trashed) != identity)
        continue;
      const std::string info = trash.path + "/info/" + name + ".trashinfo";
      if (original_path_of(info, trash.topdir) != original_path)
        continue;
      if (auto back = rename_no_replace(trashed, original_path); !back)
        return back;
      (void)remove_file(info);
      return {};
    }
  }
  return fail(error_info{not_in_trash, "not in the trash"});
}

} // namespace meme
