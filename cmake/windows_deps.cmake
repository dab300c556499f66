# Third-party code of the Windows build, as targets named like their Linux counterparts' roles:
#   meme::codecs     libpng, libjpeg-turbo (TurboJPEG API), libwebp with its demuxer, giflib,
#                    zlib (static)
#   meme::brotlidec  brotli's decoder (static)
#   meme::tesseract, meme::leptonica  the reader of words in pictures (static), and
#                    meme_ship_tessdata(TARGET) for its models beside a program
#   nlohmann_json::nlohmann_json, and for the tests GoogleTest and cpp-httplib's header.
# The codecs, brotli, Leptonica and Tesseract come from scripts/mingw-deps (Debian's source
# packages cross-built once into a cache); zlib from Debian's libz-mingw-w64-dev; the header-only
# libraries from the build machine's Debian packages, copied into the build folder so
# /usr/include itself is never on the cross compiler's include path.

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

# The reader of words in pictures: Leptonica (on the codecs above) and Tesseract, cross-built by
# scripts/mingw-deps, as the same targets the Linux build makes from pkg-config (tesseract, lept).
#   meme::leptonica, meme::tesseract (Leptonica included)
# The codecs are named again after Leptonica as archives, not as the targets above: the link line
# holds each target once, where it first comes, which may be before Leptonica.
# (TurboJPEG's archive holds the libjpeg API Leptonica calls.)
meme_static_library(meme::leptonica leptonica/allheaders.h leptonica webpmux webp turbojpeg png16 z)
# As on Linux, <allheaders.h> as well as <leptonica/allheaders.h>.
set_property(TARGET meme::leptonica APPEND PROPERTY
  INTERFACE_INCLUDE_DIRECTORIES ${MEME_INCLUDE_meme__leptonica}/leptonica)
meme_static_library(meme::tesseract tesseract/baseapi.h tesseract)
set_property(TARGET meme::tesseract APPEND PROPERTY INTERFACE_LINK_LIBRARIES meme::leptonica ws2_32)

# The reader's models, Debian's fast simplified Chinese and English ones from the build machine's
# tesseract-ocr-chi-sim and tesseract-ocr-eng, shipped in a tessdata folder beside the program.
set(MEME_TESSDATA_SOURCE /usr/share/tesseract-ocr/5/tessdata CACHE PATH
    "Folder of the models shipped with the Windows program")
set(MEME_TESSDATA_LANGUAGES chi_sim eng)
set(MEME_TESSDATA_FILES "")
foreach(language IN LISTS MEME_TESSDATA_LANGUAGES)
  set(file ${MEME_TESSDATA_SOURCE}/${language}.traineddata)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} is missing: run scripts/bootstrap "
                        "(Debian packages tesseract-ocr-chi-sim, tesseract-ocr-eng)")
  endif()
  list(APPEND MEME_TESSDATA_FILES ${file})
endforeach()

# meme_ship_tessdata(TARGET): the models in a tessdata folder beside TARGET's program.
function(meme_ship_tessdata target)
  get_target_property(dir ${target} RUNTIME_OUTPUT_DIRECTORY)
  if(NOT dir)
    get_target_property(dir ${target} BINARY_DIR)
  endif()
  set(copies "")
  foreach(file IN LISTS MEME_TESSDATA_FILES)
    get_filename_component(name ${file} NAME)
    add_custom_command(OUTPUT ${dir}/tessdata/${name}
                       COMMAND ${CMAKE_COMMAND} -E copy ${file} ${dir}/tessdata/${name}
                       DEPENDS ${file} VERBATIM)
    list(APPEND copies ${dir}/tessdata/${name})
  endforeach()
  add_custom_target(${target}_tessdata DEPENDS ${copies})
  add_dependencies(${target} ${target}_tessdata)
endfunction()
