/*
 * Turns a Winsock code into words: a fixed text for refusal, else the system's message.
 */
#include "net/os_error.h"

#include <system_error>

#include <winsock2.h>

namespace sdcb {

std::string socketErrorText(long code) {
  if (code == WSAECONNREFUSED) return "Connection refused";
  std::string text = std::system_category().message(static_cast<int>(code));
  // Cuts any trailing run of CR, LF and period characters.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.'))
    text.pop_back();
  return text;
}

} // namespace sdcb
