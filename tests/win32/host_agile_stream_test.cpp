// The stream that answers large pictures: agile, so the web view reads it on a thread of its own
// however the thread that made it is set up.

#include "core/regular_file.hpp"
#include "core/win32/utf16.hpp"
#include "host/win32/agile_file_stream.hpp"
#include "host/win32/com_support.hpp"

#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <objbase.h>

#include <fstream>
#include <thread>

namespace {

using meme::host::com_ptr;

std::string read_stream(IStream *stream) {
  std::string body;
  char chunk[7];
  ULONG read = 0;
  while (SUCCEEDED(stream->Read(chunk, sizeof chunk, &read)) && read > 0)
    body.append(chunk, read);
  return body;
}

TEST(AgileFileStream, MadeOnTheWindowsThreadItIsReadOnAnotherWithoutAProxy) {
  meme::testing_support::temp_dir dir;
  const auto path = dir.path() / L"跳舞.gif";
  std::ofstream(path, std::ios::binary) << "GIF89a and the rest of the picture";
  auto opened = meme::open_regular_file(meme::win32::narrow(path.wstring()));
  ASSERT_TRUE(opened) << opened.error;

  // The window's thread: a single-threaded apartment.
  ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  com_ptr<IStream> stream(meme::host::new_agile_file_stream(std::move(opened.file)));
  com_ptr<IUnknown> agile;
  EXPECT_EQ(stream->QueryInterface(IID_IAgileObject, reinterpret_cast<void **>(agile.put())), S_OK);
  IStream *marshalled = nullptr;
  ASSERT_EQ(::CoMarshalInterThreadInterfaceInStream(IID_IStream, stream.get(), &marshalled), S_OK);

  // The runtime's thread, in the multi-threaded apartment: it gets the stream itself.
  IStream *seen = nullptr;
  std::string body;
  std::thread([&] {
    ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (SUCCEEDED(::CoGetInterfaceAndReleaseStream(marshalled, IID_IStream,
                                                   reinterpret_cast<void **>(&seen)))) {
      body = read_stream(seen);
      seen->Release();
    }
    ::CoUninitialize();
  }).join();
  EXPECT_EQ(seen, stream.get());
  EXPECT_EQ(body, "GIF89a and the rest of the picture");

  STATSTG stat{};
  ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.cbSize.QuadPart, 34u);
  stream = {};
  agile = {};
  ::CoUninitialize();
}

} // namespace
