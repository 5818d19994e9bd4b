#pragma once
// The folder separator the system writes, and the ones it reads: Windows takes "\" and "/".
namespace sdcb {

#ifdef _WIN32
inline constexpr char kPathDelimiter = '\\';
inline constexpr bool isPathDelimiter(char c) {
  return c == '\\' || c == '/';
}
#else
inline constexpr char kPathDelimiter = '/';
inline constexpr bool isPathDelimiter(char c) {
  return c == '/';
}
#endif

} // namespace sdcb
