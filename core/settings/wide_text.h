#pragma once
// UTF-8 and the UTF-16 of the Windows API, for the Windows halves of the file services.
#include <string>
#include <string_view>

namespace sdcb {

std::wstring wideText(std::string_view utf8);
std::string utf8Text(std::wstring_view wide);
// The text of a Windows error code, as the system words it.
std::string systemErrorText(unsigned long code);

} // namespace sdcb
