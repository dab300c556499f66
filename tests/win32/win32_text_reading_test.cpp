// The Windows build's reader of words in pictures: the cross-built Tesseract and Leptonica read
// captions drawn before the test (draw_captions.sh) with the models shipped beside this program.
#include "core/native_path.hpp"
#include "core/win32/utf16.hpp"

#include "drawn_captions.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <allheaders.h>
#include <tesseract/baseapi.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace meme;
using namespace meme::testing_support;

namespace {

fs::path shipped_tessdata() {
  std::wstring exe(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
    if (n < exe.size()) {
      exe.resize(n);
      break;
    }
    exe.resize(exe.size() * 2);
  }
  return fs::path(exe).parent_path() / L"tessdata";
}

// Tesseract opens its models with the ANSI fopen; its paths are handed over as UTF-8 and read
// here through the wide API, so a user or folder name outside the ANSI code page works.
bool read_utf8_path(const char *name, std::vector<char> *data) {
  std::ifstream in(path_from_utf8(name), std::ios::binary);
  if (!in)
    return false;
  data->assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

struct pix_deleter {
  void operator()(Pix *p) const { pixDestroy(&p); }
};

// The caption read from a picture file's bytes, one line of text, by an engine on `tessdata`.
std::string read_caption(const fs::path &tessdata, const fs::path &picture) {
  tesseract::TessBaseAPI api;
  const std::string datapath = path_to_utf8(tessdata) + "/";
  if (api.Init(datapath.c_str(), 0, "chi_sim+eng", tesseract::OEM_LSTM_ONLY, nullptr, 0, nullptr,
               nullptr, false, read_utf8_path) != 0)
    return "(no engine on " + datapath + ")";
  const std::string bytes = read_file(picture);
  std::unique_ptr<Pix, pix_deleter> pix(
      pixReadMem(reinterpret_cast<const l_uint8 *>(bytes.data()), bytes.size()));
  if (!pix)
    return "(Leptonica decodes no " + path_to_utf8(picture.filename()) + ")";
  api.SetPageSegMode(tesseract::PSM_SINGLE_LINE);
  api.SetImage(pix.get());
  std::unique_ptr<char[]> text(api.GetUTF8Text());
  return text ? text.get() : "";
}

using text_reading = drawn_captions;

} // namespace

// Every drawn caption (black on white PNG, red on white JPEG of quality 30, white on dark lossy
// WebP) reads as drawn. Tolerance: blanks are not compared, every character is.
TEST_F(text_reading, reads_each_drawn_caption_with_the_models_beside_the_program) {
  ASSERT_TRUE(fs::exists(shipped_tessdata() / "chi_sim.traineddata")) << shipped_tessdata();
  ASSERT_TRUE(fs::exists(shipped_tessdata() / "eng.traineddata")) << shipped_tessdata();
  for_each_caption([](const fs::path &picture, const std::string &caption) {
    EXPECT_EQ(without_blanks(read_caption(shipped_tessdata(), picture)), without_blanks(caption));
  });
}

// Installed under a Chinese user name the models' folder is outside most ANSI code pages.
TEST_F(text_reading, reads_with_models_in_a_folder_named_in_chinese) {
  temp_dir tmp;
  const fs::path models = tmp.path() / L"\u56fe\u7247\u6587\u5b57\u6a21\u578b"; // 图片文字模型
  fs::create_directories(models);
  for (const char *name : {"chi_sim.traineddata", "eng.traineddata"})
    fs::copy_file(shipped_tessdata() / name, models / name);
  EXPECT_EQ(without_blanks(read_caption(models, dir / "plain.png")),
            without_blanks(read_file(dir / "plain.txt")));
}
