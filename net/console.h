#pragma once
// The command line's console: where its text goes and what its arguments are.
#include <string>
#include <vector>

namespace sdcb {

// Windows starts a window program without a console: the console of the command prompt that
// started it is joined, and output not already redirected goes there. Nothing elsewhere.
void attachParentConsole();

// Whether standard error is a terminal (a console window), where a progress line may overwrite
// itself.
bool stderrIsTerminal();

// The program's arguments after its name, as UTF-8 on Windows (whatever the code page), as the
// bytes given elsewhere.
std::vector<std::string> commandArguments(int argc, char** argv);

} // namespace sdcb
