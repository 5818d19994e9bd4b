#include "housekeeping/auto_clear.h"

#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace sdcb {
namespace {

namespace fs = std::filesystem;

std::string changeDirectory(const fs::path& folder, const std::string& shownName) {
  std::error_code error;
  fs::current_path(folder, error);
  if (!error) return {};
  return "cannot change the current directory to " + shownName + ": " + error.message();
}

// Only writable ordinary files go: the owner marked read-only files as worth keeping, and links,
// folders, devices and the like are not ours to delete.
bool isDeletable(int folderFd, const char* name) {
  struct stat info {};
  if (::fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
  return S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) != 0;
}

// Deletes the deletable entries of the current directory; failures leave the entry in place.
void deleteOrdinaryFiles() {
  DIR* folder = ::opendir(".");
  if (folder == nullptr) return;
  const int folderFd = ::dirfd(folder);
  while (const dirent* entry = ::readdir(folder)) {
    const char* name = entry->d_name;
    if (name[0] == '.' || !isDeletable(folderFd, name)) continue;
    ::unlinkat(folderFd, name, 0);
  }
  ::closedir(folder);
}

} // namespace

std::string dayStamp(std::chrono::year_month_day day) {
  char buffer[32];
  const int length =
      std::snprintf(buffer, sizeof buffer, "%04d%02u%02u", static_cast<int>(day.year()),
                    static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
  return std::string(buffer, static_cast<std::size_t>(length));
}

std::chrono::year_month_day daysBefore(std::chrono::year_month_day today, int days) {
  return std::chrono::year_month_day{std::chrono::sys_days{today} - std::chrono::days{days}};
}

std::string withTrailingDelimiter(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

AutoClearOutcome clearDatedFolder(const std::string& downloadFolderWithDelimiter,
                                  std::string_view stamp) {
  AutoClearOutcome outcome;
  // Anything but a plain name would point the deletion at the download folder or elsewhere.
  if (stamp.empty() || stamp == "." || stamp == ".." || stamp.find('/') != std::string_view::npos)
    return outcome;
  const std::string datedName = downloadFolderWithDelimiter + std::string(stamp);
  // Fixed before the first change of directory, so that a relative download folder still names
  // the same place when it is made current again.
  std::error_code error;
  const fs::path downloadFolder = fs::absolute(downloadFolderWithDelimiter, error);
  if (error) return outcome;
  const fs::path datedFolder = downloadFolder / std::string(stamp);
  if (!fs::is_directory(datedFolder, error)) return outcome;
  outcome.folderFound = true;

  outcome.error = changeDirectory(datedFolder, datedName);
  if (!outcome.error.empty()) return outcome;
  deleteOrdinaryFiles();
  outcome.error = changeDirectory(downloadFolder, downloadFolderWithDelimiter);
  if (!outcome.error.empty()) return outcome;
  outcome.removed = ::rmdir(datedFolder.c_str()) == 0;
  return outcome;
}

} // namespace sdcb
