#pragma once
// The folder separator the system writes, and the ones it reads: Windows takes "\" and "/".
// And whether file names follow the Windows rules for characters.
namespace sdcb {

#ifdef _WIN32
inline constexpr char kPathDelimiter = '\\';
inline constexpr bool isPathDelimiter(char c) {
  return c == '\\' || c == '/';
}
inline constexpr bool kWindowsNameCharacters = true;
#else
inline constexpr char kPathDelimiter = '/';
inline constexpr bool isPathDelimiter(char c) {
  return c == '/';
}
inline constexpr bool kWindowsNameCharacters = false;
#endif

} // namespace sdcb
