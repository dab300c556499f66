# Cross-build for Windows x86-64 with Debian's mingw-w64 (the -posix threads variant: the -win32
# one has no std::thread). Everything is linked statically so the .exe needs no MinGW DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MEME_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MEME_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MEME_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MEME_MINGW_TRIPLE}-windres)

# Search only the mingw-w64 root and what the caller adds (-DCMAKE_FIND_ROOT_PATH=<prefix of the
# libraries built by scripts/mingw-deps>), never the build machine's own libraries and headers.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${MEME_MINGW_TRIPLE})
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Unicode Win32 API throughout; nothing older than Windows 10.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
