/*
 * Converts between UTF-8 and UTF-16 with the Win32 conversion calls. Each call is made twice:
 * first without a buffer to learn the length, then into a string of that length. systemErrorText
 * trims the system's wording of an error code.
 */
#include "core/settings/wide_text.h"

#include <system_error>

#include <windows.h>

namespace sdcb {

std::wstring wideText(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
  std::wstring wide(std::size_t(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), size);
  return wide;
}

std::string utf8Text(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
  std::string text(std::size_t(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), text.data(), size, nullptr,
                        nullptr);
  return text;
}

std::string systemErrorText(unsigned long code) {
  std::string text = std::system_category().message(int(code));
  // A message ending in a period and CR LF loses them, so it can follow ": " inside a longer
  // message.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.'))
    text.pop_back();
  return text;
}

} // namespace sdcb
