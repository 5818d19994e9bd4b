#pragma once
// Emptying and removing the dated sub-folder of the download folder.
#include <chrono>
#include <string>
#include <string_view>

namespace sdcb {

// The age in days of the folder auto-clear looks for.
inline constexpr int kMinClearDays = 1;
inline constexpr int kMaxClearDays = 365;

// The dated folder's name: yyyyMMdd (14 April 2015 is "20150414").
std::string dayStamp(std::chrono::year_month_day day);

std::chrono::year_month_day daysBefore(std::chrono::year_month_day today, int days);

// The folder with the system's separator at its end ("/", on Windows "\"), unless one is
// there already; "" becomes the separator alone.
std::string withTrailingDelimiter(std::string folder);

struct AutoClearOutcome {
  bool folderFound = false; // a real folder, not a link, of that name was there
  bool removed = false;
  // Set only when the current directory could not be changed; the window shows it.
  std::string error;
};

// Deletes the writable ordinary files directly inside downloadFolder + stamp (names beginning
// with "." excepted), then removes that folder if it is empty. The dated folder is the current
// directory while its files are deleted and the download folder afterwards. A missing dated
// folder is the normal case and changes nothing; so is a dated folder that is a symbolic link,
// which is left alone with whatever it points at. Relative paths are taken from the current
// directory at the call.
AutoClearOutcome clearDatedFolder(const std::string& downloadFolderWithDelimiter,
                                  std::string_view stamp);

} // namespace sdcb
