#pragma once
// Whole-file reading and crash-safe replacing of small files.
#include <filesystem>
#include <functional>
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

// Whether a new file may be made in the folder. A folder without its owner's write permission
// counts as read-only even for root, as does one the system refuses us.
bool folderIsWritable(const std::filesystem::path& folder);

using FolderProbe = std::function<bool(const std::filesystem::path& folder)>;

// Writes the bytes to a temporary file in the same folder and renames it over the target, so
// that the target holds either the old or the new content. A new file gets mode 0600, an
// existing one keeps its mode; a symbolic link is followed and the file it names replaced.
// An existing file without its owner's write permission is never touched, even by root: that is
// an error. When the folder is not writable (folderWritable, by default folderIsWritable), an
// existing writable file is rewritten in place instead, keeping its mode and owner.
// Returns "" on success, else the error text ("cannot write <path>: <reason>").
std::string writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                                const FolderProbe& folderWritable = {});

} // namespace sdcb
