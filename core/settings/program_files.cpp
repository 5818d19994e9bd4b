/*
 * Builds the paths of the program's own files from the executable's folder.
 */
#include "core/settings/program_files.h"

namespace sdcb {

std::filesystem::path settingsPathFor(const std::filesystem::path& executable) {
  const std::filesystem::path exe = std::filesystem::absolute(executable);
  // Example: "/opt/sd/app.exe" gives "/opt/sd/app.ini". stem() returns a copy, so concat leaves
  // exe unchanged.
  return exe.parent_path() / exe.stem().concat(".ini");
}

std::vector<std::filesystem::path> programFiles(const std::filesystem::path& executable,
                                                const std::filesystem::path& settings) {
  const std::filesystem::path folder = std::filesystem::absolute(executable).parent_path();
  return {executable, settings, folder / "SDCardBrowser-guide.html", folder / "Grandstream.avi",
          folder / "Grandstream.jpg"};
}

} // namespace sdcb
