# MEME_FUZZ_ENGINE=libfuzzer (scripts/fuzz): every library is built with clang's coverage for
# libFuzzer and with ASan and UBSan, so the fuzz targets in fuzz/ exercise the real code.
if(MEME_FUZZ_ENGINE STREQUAL "libfuzzer")
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "MEME_FUZZ_ENGINE=libfuzzer needs clang (CXX=clang++-14, as scripts/fuzz "
                        "sets it), not ${CMAKE_CXX_COMPILER_ID}")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(NOT MEME_FUZZ_ENGINE STREQUAL "replay")
  message(FATAL_ERROR "MEME_FUZZ_ENGINE is replay or libfuzzer, not '${MEME_FUZZ_ENGINE}'")
endif()
