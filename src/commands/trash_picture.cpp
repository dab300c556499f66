#include "commands/trash_picture.hpp"

#include "core/file_identity.hpp"
#include "core/file_io.hpp"
#include "core/os_error.hpp"
#include "core/trash.hpp"

namespace meme {

result<file_identity> trash_picture(const std::string &file_path,
                                    const std::optional<std::string> &spare_identity) {
  if (file_path.find('\0') != std::string::npos)
    return fail("图片已不在文件夹中");
  const auto info = query_path(file_path);
  // Taken before the move: a file another program puts there meanwhile is not the one that went,
  // so an undo cannot take it for the picture.
  const auto identity = identity_of(file_path);
  if (!info || !identity)
    return fail("图片已不在文件夹中");
  // A folder under a picture's name may hold anything; the listing's delete is for one picture.
  if (info->is_directory)
    return fail("这是一个文件夹，不是图片，未移动");
  if (spare_identity) {
    const auto spared = parse_identity(*spare_identity);
    if (!spared)
      return fail("保留的图片说不清是哪个文件，未移动");
    // A link to the kept file or a hard link of it is no copy: it goes nowhere.
    if (const auto target = identity_of_target(file_path); target && same_file(*target, *spared))
      return fail("这是保留的那张图片的另一个名字，未移到回收站");
  }
  return move_to_trash(file_path)
      .transform_error(prefixed("无法移到回收站，图片仍在原处："))
      .transform([&] { return *identity; });
}

result<void> restore_trashed_picture(const std::string &file_path, const std::string &identity) {
  const auto trashed = parse_identity(identity);
  if (!trashed)
    return fail("回收站里找不到这张图片");
  auto restored = restore_from_trash(file_path, *trashed);
  if (restored)
    return {};
  const int code = restored.error().code;
  if (code == not_in_trash)
    return fail("回收站里找不到这张图片");
  if (code == restore_unsupported)
    return fail("图片仍在回收站中，请从回收站还原");
  if (is_already_exists(code))
    return fail("原位置已有同名文件，图片仍在回收站中");
  return fail(prefixed("无法从回收站放回，图片仍在回收站中：")(restored.error()));
}

} // namespace meme
