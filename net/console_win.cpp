#include "net/console.h"

#include "core/settings/wide_text.h"

#include <cstdio>
#include <io.h>

#include <windows.h>

#include <shellapi.h>

namespace sdcb {
namespace {

// A handle the starter gave us (a pipe, a file, a console): output already has a place.
bool hasStandardHandle(DWORD which) {
  const HANDLE handle = ::GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

} // namespace

void attachParentConsole() {
  const bool out = hasStandardHandle(STD_OUTPUT_HANDLE);
  const bool err = hasStandardHandle(STD_ERROR_HANDLE);
  if (out && err) return;
  if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return; // started from Explorer or a task
  if (!out) (void)std::freopen("CONOUT$", "w", stdout);
  if (!err) (void)std::freopen("CONOUT$", "w", stderr);
}

bool stderrIsTerminal() {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

std::vector<std::string> commandArguments(int, char**) {
  int count = 0;
  wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i)
    arguments.push_back(utf8Text(words[i]));
  ::LocalFree(words);
  return arguments;
}

} // namespace sdcb
