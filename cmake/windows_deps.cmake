# Third-party code of the Windows build, as targets named like their Linux counterparts' roles:
#   meme::codecs     libpng, libjpeg-turbo (TurboJPEG API), libwebp with its demuxer, giflib,
#                    zlib (static)
#   meme::brotlidec  brotli's decoder (static)
#   nlohmann_json::nlohmann_json, and for the tests GoogleTest and cpp-httplib's header.
# The codecs and brotli come from scripts/mingw-deps (Debian's source packages cross-built once
# into a cache); zlib from Debian's libz-mingw-w64-dev; the header-only libraries from the build
# machine's Debian packages, copied into the build folder so /usr/include itself is never on the
# cross compiler's include path.

set(MEME_MINGW_DEPS "" CACHE PATH
    "Prefix of the cross-built codecs and brotli (empty: scripts/mingw-deps makes or finds it)")
if(MEME_MINGW_DEPS STREQUAL "" OR NOT EXISTS ${MEME_MINGW_DEPS}/.complete)
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/mingw-deps
                  OUTPUT_VARIABLE prefix OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT EXISTS ${prefix}/.complete)
    message(FATAL_ERROR "scripts/mingw-deps failed (${status}): the Windows build needs its "
                        "cross-built codecs and brotli")
  endif()
  set(MEME_MINGW_DEPS ${prefix} CACHE PATH
      "Prefix of the cross-built codecs and brotli (empty: scripts/mingw-deps makes or finds it)"
      FORCE)
endif()
list(PREPEND CMAKE_FIND_ROOT_PATH ${MEME_MINGW_DEPS})
message(STATUS "Windows third-party libraries: ${MEME_MINGW_DEPS}")

# find_library would take a DLL's import library (libz.dll.a) as readily as the archive: ask for
# the archive's file name.
function(meme_static_library target header)
  string(MAKE_C_IDENTIFIER ${target} id)
  set(archives "")
  foreach(name IN LISTS ARGN)
    find_library(MEME_LIB_${name} NAMES lib${name}.a REQUIRED)
    list(APPEND archives ${MEME_LIB_${name}})
  endforeach()
  find_path(MEME_INCLUDE_${id} ${header} REQUIRED)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${MEME_INCLUDE_${id}}
    INTERFACE_LINK_LIBRARIES "${archives}")
endfunction()

meme_static_library(meme_png png.h png16 z)
meme_static_library(meme_turbojpeg turbojpeg.h turbojpeg)
meme_static_library(meme_webp webp/decode.h webp)
# webpdemux before webp, which it calls.
meme_static_library(meme_webpdemux webp/demux.h webpdemux webp)
meme_static_library(meme_gif gif_lib.h gif)
add_library(meme::codecs INTERFACE IMPORTED GLOBAL)
set_target_properties(meme::codecs PROPERTIES
  INTERFACE_LINK_LIBRARIES "meme_png;meme_turbojpeg;meme_webpdemux;meme_webp;meme_gif")
# brotlidec needs brotlicommon after it on the link line.
meme_static_library(meme::brotlidec brotli/decode.h brotlidec brotlicommon)

# Header-only libraries of the build machine.
set(MEME_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
function(meme_copy_host_header target source)
  if(NOT EXISTS /usr/include/${source})
    message(FATAL_ERROR "/usr/include/${source} is missing: run scripts/bootstrap")
  endif()
  string(MAKE_C_IDENTIFIER ${target} id)
  get_filename_component(parent ${MEME_HOST_HEADERS}/${id}/${source} DIRECTORY)
  file(COPY /usr/include/${source} DESTINATION ${parent})
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${MEME_HOST_HEADERS}/${id})
endfunction()
meme_copy_host_header(nlohmann_json::nlohmann_json nlohmann)
