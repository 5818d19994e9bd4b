#pragma once
// The unattended modes (--download, --list, --help): no window and no display, only the core
// application object, over the listing, the filters, the names and the downloader of the window.

namespace sdcb {

// Runs the mode that the arguments ask for and returns the exit status: 0 every selected file
// fetched, 1 some failed, 2 a usage error, an unreadable settings file or a failed listing.
int runCommandLine(int argc, char** argv);

} // namespace sdcb
