#pragma once
// A generated SD card as the video server would hold it: four cameras over several days,
// AVI recordings under "sd/yyyy_MM_dd/<camera>/" and JPG snapshots under "sd/snapshort/".
// Deterministic: the same options always give the same names and the same bytes.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sdcb::sim {

// The longest paths that the tool's listing keeps whole.
inline constexpr std::size_t kMaxRecordingPathLength = 49;
inline constexpr std::size_t kMaxSnapshotPathLength = 68;

struct CardOptions {
  // Number of files; about three quarters recordings and one quarter snapshots.
  int fileCount = 200;
  std::uint32_t seed = 1;
  // Size of every recording in bytes; 0 gives small recordings of a few KB. Large sizes are
  // written sparse, so that a card of big files is made quickly.
  std::uint64_t recordingSize = 0;
  // False: recordings only.
  bool snapshots = true;
  // The card's last day; nullopt: the days start on 14 April 2015.
  std::optional<std::chrono::year_month_day> lastDay = std::nullopt;
};

// The number of days a card of fileCount files spans.
int cardDays(int fileCount);

struct CardEntry {
  std::string serverPath; // "/mnt/sd/..."
  bool snapshot = false;
};

// The files of a card, in day, camera and time order; no two share a file name.
std::vector<CardEntry> cardEntries(const CardOptions& options);

// Writes the files of cardEntries(options) into cardDir (created when missing) and returns them.
// Throws std::filesystem::filesystem_error or std::runtime_error when a file cannot be written.
std::vector<CardEntry> generateCard(const std::filesystem::path& cardDir,
                                    const CardOptions& options);

// The bytes of a small JPEG picture (32x24) that every snapshot carries; a snapshot file holds
// these with a comment segment naming the file inserted after the start marker.
std::string snapshotPicture();

} // namespace sdcb::sim
