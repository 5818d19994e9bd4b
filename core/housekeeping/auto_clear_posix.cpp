#include "core/housekeeping/auto_clear.h"

#include "core/settings/file_descriptor.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace sdcb {
namespace {

std::string failure(std::string_view action, const std::string& shownName, int error) {
  std::string text(action);
  text.append(" ").append(shownName).append(": ");
  text.append(std::generic_category().message(error));
  return text;
}

std::string changeDirectory(int folderFd, const std::string& shownName) {
  if (::fchdir(folderFd) == 0) return {};
  return failure("cannot change the current directory to", shownName, errno);
}

// Only writable ordinary files go: the owner marked read-only files as worth keeping, and links,
// folders, devices and the like are not ours to delete.
bool isDeletable(int folderFd, const char* name) {
  struct stat info {};
  if (::fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
  return S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) != 0;
}

// Deletes the deletable entries of the folder open as folderFd; failures leave the entry in
// place. Every name is taken relative to that descriptor and unlinkat never follows a link, so
// an entry swapped for a link after the check loses the link, never what it points at.
void deleteOrdinaryFiles(int folderFd) {
  const int listingFd = ::dup(folderFd); // closedir closes the descriptor it was given
  if (listingFd < 0) return;
  DIR* folder = ::fdopendir(listingFd);
  if (folder == nullptr) {
    ::close(listingFd);
    return;
  }
  while (const dirent* entry = ::readdir(folder)) {
    const char* name = entry->d_name;
    if (name[0] == '.' || !isDeletable(folderFd, name)) continue;
    ::unlinkat(folderFd, name, 0);
  }
  ::closedir(folder);
}

} // namespace

AutoClearOutcome clearDatedFolder(const std::string& downloadFolderWithDelimiter,
                                  std::string_view stamp) {
  AutoClearOutcome outcome;
  // Anything but a plain name would point the deletion at the download folder or elsewhere.
  if (stamp.empty() || stamp == "." || stamp == ".." || stamp.find('/') != std::string_view::npos)
    return outcome;
  const std::string name(stamp);
  const std::string datedName = downloadFolderWithDelimiter + name;
  // The download folder is the user's own choice and may well be a link; it is opened once, so
  // that it still names the same place when it is made current again. O_PATH: entering it and
  // naming entries in it need no read permission, as with a change of directory by path.
  FileDescriptor downloadFd(
      ::open(downloadFolderWithDelimiter.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (downloadFd.get() < 0) return outcome;

  // A link in the dated folder's place may lead anywhere: it is left alone. O_NOFOLLOW makes the
  // check and the opening one step, so a link put there after a look cannot be entered either.
  FileDescriptor datedFd(
      ::openat(downloadFd.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (datedFd.get() < 0) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR || error == ELOOP) return outcome;
    // A real folder that cannot be opened (no read permission): say so, as for entering it.
    struct stat info {};
    if (::fstatat(downloadFd.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(info.st_mode)) {
      outcome.folderFound = true;
      outcome.error = failure("cannot change the current directory to", datedName, error);
    }
    return outcome;
  }
  outcome.folderFound = true;

  outcome.error = changeDirectory(datedFd.get(), datedName);
  if (!outcome.error.empty()) return outcome;
  deleteOrdinaryFiles(datedFd.get());
  outcome.error = changeDirectory(downloadFd.get(), downloadFolderWithDelimiter);
  if (!outcome.error.empty()) return outcome;
  // Removing a directory never follows a link: a link swapped in meanwhile makes this fail.
  outcome.removed = ::unlinkat(downloadFd.get(), name.c_str(), AT_REMOVEDIR) == 0;
  return outcome;
}

} // namespace sdcb
