#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

// A broken property stops the run the way a crash does, so libFuzzer keeps the input.
#define FUZZ_REQUIRE(cond)                                                                        \
  do {                                                                                            \
    if (!(cond)) {                                                                                \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #cond);            \
      std::abort();                                                                               \
    }                                                                                             \
  } while (false)

inline std::string_view fuzz_text(const unsigned char *data, std::size_t size) {
  return {reinterpret_cast<const char *>(data), size};
}
