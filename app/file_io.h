#pragma once
// Whole-file reading and crash-safe replacing of small files.
#include <filesystem>
#include <string>
#include <string_view>

namespace sdcb {

struct FileReadResult {
  bool exists = false;
  std::string bytes;
  std::string error; // what failed and why; empty when the file was read or is missing
};

// A missing file is no error: exists stays false.
FileReadResult readWholeFile(const std::filesystem::path& path);

// Writes the bytes to a temporary file in the same folder and renames it over the target, so
// that the target holds either the old or the new content. A new file gets mode 0600, an
// existing one keeps its mode; a symbolic link is followed and the file it names replaced.
// Returns "" on success, else the error text ("cannot write <path>: <reason>").
std::string writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

} // namespace sdcb
