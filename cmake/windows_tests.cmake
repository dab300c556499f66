# What the tests need on Windows, for tests/CMakeLists.txt:
#  - GoogleTest cross-built from the sources of Debian's googletest package (/usr/src/googletest),
#  - cpp-httplib's single header (from scripts/mingw-deps) for the loopback update server,
#  - every test run under Wine through scripts/wine-run (set before the tests are created: the
#    emulator is a property each executable takes when it is made).
set(MEME_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
if(NOT EXISTS ${MEME_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "${MEME_GOOGLETEST_SOURCE} is missing: run scripts/bootstrap "
                      "(Debian package googletest)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${MEME_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

find_path(MEME_HTTPLIB_INCLUDE httplib.h REQUIRED)
add_library(meme_httplib INTERFACE IMPORTED)
set_target_properties(meme_httplib PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${MEME_HTTPLIB_INCLUDE}
  INTERFACE_LINK_LIBRARIES "ws2_32;crypt32")

set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/wine-run)
