#pragma once
// Where the program keeps its own files: beside the executable.
#include <filesystem>
#include <vector>

namespace sdcb {

// The settings file beside the executable: the same folder and base name, ending in ".ini".
std::filesystem::path settingsPathFor(const std::filesystem::path& executable);

// The program's own files, which live beside it and which no downloaded file may replace: the
// executable, the settings file, the user guide and the preview files.
std::vector<std::filesystem::path> programFiles(const std::filesystem::path& executable,
                                                const std::filesystem::path& settings);

} // namespace sdcb
