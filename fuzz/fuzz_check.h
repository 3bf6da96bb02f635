// What the fuzz targets share: the bytes as a string view, and a check that
// aborts (so both libFuzzer and the replay report it) when an invariant of
// the parser under test breaks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#define FUZZ_CHECK(condition, what)                                                   \
  do {                                                                                \
    if (!(condition)) {                                                               \
      std::fprintf(stderr, "%s:%d: fuzz invariant broken: %s\n", __FILE__, __LINE__, \
                   what);                                                             \
      std::abort();                                                                   \
    }                                                                                 \
  } while (0)

namespace fuzz {

inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

// A folder that does not exist: the paths of parsed files point there, so
// nothing a target does can find or write a real file next to them.
inline constexpr const char* nowhere = "/nonexistent-vardo-fuzz";

}  // namespace fuzz
