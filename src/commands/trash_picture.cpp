#include "commands/trash_picture.hpp"

#include "core/file_identity.hpp"
#include "core/file_io.hpp"
#include "core/trash.hpp"

namespace meme {

result<void> trash_picture(const std::string &file_path,
                           const std::optional<std::string> &spare_identity) {
  if (file_path.find('\0') != std::string::npos)
    return fail("图片已不在文件夹中");
  const auto info = query_path(file_path);
  if (!info)
    return fail("图片已不在文件夹中");
  // A folder under a picture's name may hold anything; the listing's delete is for one picture.
  if (info->is_directory)
    return fail("这是一个文件夹，不是图片，未移动");
  if (spare_identity) {
    const auto spared = parse_identity(*spare_identity);
    if (!spared)
      return fail("保留的图片说不清是哪个文件，未移动");
    if (identity_of(file_path) == spared)
      return fail("这是保留的那张图片的另一个名字，未移到回收站");
  }
  return move_to_trash(file_path).transform_error(prefixed("无法移到回收站，图片仍在原处："));
}

} // namespace meme
