#include "core/settings/file_io.h"

#include "core/settings/file_descriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace sdcb {
namespace {

std::string failure(std::string_view action, const std::filesystem::path& path,
                    std::string_view reason) {
  std::string text(action);
  text.append(" ").append(path.string()).append(": ").append(reason);
  return text;
}

std::string failure(std::string_view action, const std::filesystem::path& path, int error) {
  return failure(action, path, std::generic_category().message(error));
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The file a write really replaces: the end of a chain of symbolic links, else the path itself.
std::filesystem::path finalTarget(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_symlink(path, error)) return path;
  const auto resolved = std::filesystem::weakly_canonical(path, error);
  return error ? path : resolved;
}

} // namespace

FileReadResult readWholeFile(const std::filesystem::path& path) {
  FileReadResult result;
  // Non-blocking so that a fifo in the file's place cannot hang the caller.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) {
    if (errno != ENOENT) {
      result.exists = true;
      result.error = failure("cannot read", path, errno);
    }
    return result;
  }
  result.exists = true;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) {
    result.error = failure("cannot read", path, errno);
    return result;
  }
  if (!S_ISREG(info.st_mode)) {
    result.error = S_ISDIR(info.st_mode) ? failure("cannot read", path, EISDIR)
                                         : failure("cannot read", path, "not a regular file");
    return result;
  }
  result.bytes.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
    if (count == 0) break;
    if (count < 0) {
      if (errno == EINTR) continue;
      result.error = failure("cannot read", path, errno);
      result.bytes.clear();
      return result;
    }
    result.bytes.append(buffer, static_cast<std::size_t>(count));
  }
  return result;
}

namespace {

// Rewrites the existing file's contents through the same inode, so its mode, owner and links stay.
// Writing before truncating means a shorter file never needs more room than the old one had.
std::string rewriteInPlace(const std::filesystem::path& path, const std::filesystem::path& target,
                           const struct stat& checked, std::string_view bytes) {
  FileDescriptor fd(::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return failure("cannot write", path, errno);
  struct stat opened {};
  if (::fstat(fd.get(), &opened) != 0) return failure("cannot write", path, errno);
  // Something else took the file's place since it was looked at: leave that alone.
  if (opened.st_dev != checked.st_dev || opened.st_ino != checked.st_ino ||
      !S_ISREG(opened.st_mode))
    return failure("cannot write", path, "the file changed while it was being saved");
  int error = 0;
  if (!writeAll(fd.get(), bytes) || ::ftruncate(fd.get(), off_t(bytes.size())) != 0 ||
      ::fsync(fd.get()) != 0)
    error = errno;
  if (!fd.close() && error == 0) error = errno;
  return error == 0 ? std::string() : failure("cannot write", path, error);
}

} // namespace

bool folderIsWritable(const std::filesystem::path& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return true; // let the write itself say what is wrong
  // The owner's own marking counts even for root, whom the system would let through.
  if ((info.st_mode & S_IWUSR) == 0) return false;
  return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

std::string writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                                const FolderProbe& folderWritable) {
  const std::filesystem::path target = finalTarget(path);
  mode_t mode = S_IRUSR | S_IWUSR; // a new file holds the password in plain text
  struct stat existing {};
  const bool replacing = ::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
  if (replacing) {
    mode = existing.st_mode & 07777;
    // A file its owner made read-only stays as it is, byte for byte, even where the system
    // would let us replace it (root, or a folder we may write).
    if ((existing.st_mode & S_IWUSR) == 0)
      return failure("cannot write", path, "the file is read-only");
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
      return failure("cannot write", path, errno);
  }

  const std::filesystem::path folder =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  const bool folderOpen = folderWritable ? folderWritable(folder) : folderIsWritable(folder);
  if (!folderOpen) {
    // No temporary file can go beside it; an existing writable file is rewritten where it is.
    if (replacing) return rewriteInPlace(path, target, existing, bytes);
    return failure("cannot write", path, EACCES);
  }

  std::string hidden = ".";
  hidden += target.filename().string();
  hidden += ".XXXXXX";
  std::string temporary = (folder / hidden).string();
  FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (fd.get() < 0) {
    const int error = errno;
    // The folder refused after all (an access list, a read-only mount of the folder alone).
    if (replacing && (error == EACCES || error == EPERM))
      return rewriteInPlace(path, target, existing, bytes);
    return failure("cannot write", path, error);
  }

  // Keep the owner when root rewrites someone else's file; the content matters more than that.
  if (replacing && ::fchown(fd.get(), existing.st_uid, existing.st_gid) != 0) {
    // Not fatal: the new content is what must not be lost.
  }
  int error = 0;
  if (::fchmod(fd.get(), mode) != 0 || !writeAll(fd.get(), bytes) || ::fsync(fd.get()) != 0)
    error = errno;
  if (!fd.close() && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return failure("cannot write", path, error);
  }
  // Make the rename itself durable; the content is already in place if this fails.
  FileDescriptor folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folderFd.get() >= 0) ::fsync(folderFd.get());
  return {};
}

} // namespace sdcb
