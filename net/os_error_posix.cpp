/*
 * Turns a socket errno into words: a fixed text for refusal, else strerror's.
 */
#include "net/os_error.h"

#include <cerrno>
#include <cstring>

namespace sdcb {

std::string socketErrorText(long code) {
  if (code == ECONNREFUSED) return "Connection refused";
  return std::strerror(static_cast<int>(code));
}

} // namespace sdcb
