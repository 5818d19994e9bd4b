#pragma once
// The words for an error code of the system's socket calls, as curl hands it over
// (CURLINFO_OS_ERRNO): errno values on POSIX, Winsock codes on Windows.
#include <string>

namespace sdcb {

// "Connection refused" for a refused connection on every system; else the system's own text.
std::string socketErrorText(long code);

} // namespace sdcb
