#pragma once
// A broken property ends the run with a message; libFuzzer then saves the input that broke it.
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace sdcb::fuzz {

[[noreturn]] inline void fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, what);
  std::abort();
}

// Whether part lies inside whole (a view into it).
inline bool within(std::string_view part, std::string_view whole) {
  return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

// The input's next line up to "\n" (without it); rest keeps what follows.
inline std::string_view takeLine(std::string_view& rest) {
  const std::size_t end = rest.find('\n');
  const std::string_view line = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return line;
}

inline bool isLineBreak(char c) {
  return c == '\r' || c == '\n';
}

} // namespace sdcb::fuzz

#define FUZZ_CHECK(condition)                                                                      \
  do {                                                                                             \
    if (!(condition)) ::sdcb::fuzz::fail(#condition, __FILE__, __LINE__);                          \
  } while (false)
