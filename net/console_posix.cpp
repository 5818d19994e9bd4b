/*
 * On POSIX there is nothing to attach, standard error is checked with isatty, and arguments are
 * kept as given bytes.
 */
#include "net/console.h"

#include <unistd.h>

namespace sdcb {

void attachParentConsole() {}

bool stderrIsTerminal() {
  return ::isatty(STDERR_FILENO) == 1;
}

std::vector<std::string> commandArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

} // namespace sdcb
