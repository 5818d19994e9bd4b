#pragma once
// The server's storage page: a first line that carries nothing, the capacity and free-space
// lines, then one "file.name=<server path>" line per file; every line ends with CR LF.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sdcb::sim {

// A folder of the card and its modification time, to tell whether a walk is still current.
struct FolderStamp {
  std::string path;
  std::int64_t modifiedNs = 0;
  bool operator==(const FolderStamp&) const = default;
};

// What a walk of the card folder finds.
struct CardContents {
  std::vector<std::string> serverPaths; // sorted
  std::uint64_t usedBytes = 0;
  std::vector<FolderStamp> folders; // the card folder and every folder under it
};

// The stamp of one folder as it is now (modifiedNs -1 when it is gone).
FolderStamp stampOf(const std::string& folder);

// Every regular file under cardDir, named as the server names it. Unreadable entries are skipped.
CardContents scanCard(const std::filesystem::path& cardDir);

// Nominal capacity of the simulated card (a 32 GB card); larger when the files need more.
std::uint64_t cardCapacity(std::uint64_t usedBytes);

std::string storagePage(const std::vector<std::string>& serverPaths, std::uint64_t capacityBytes,
                        std::uint64_t freeBytes);

// The page for what a walk found.
std::string storagePageOf(const CardContents& contents);

} // namespace sdcb::sim
