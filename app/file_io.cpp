#include "app/file_io.h"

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

// Closes the descriptor when it goes out of scope.
class FileDescriptor {
public:
  explicit FileDescriptor(int fd) : m_fd(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (m_fd >= 0) ::close(m_fd);
  }
  int get() const { return m_fd; }
  // Closes now and reports whether the close, which may flush, succeeded.
  bool close() {
    const int fd = std::exchange(m_fd, -1);
    return ::close(fd) == 0;
  }

private:
  int m_fd;
};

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

std::string writeFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
  const std::filesystem::path target = finalTarget(path);
  mode_t mode = S_IRUSR | S_IWUSR; // a new file holds the password in plain text
  struct stat existing {};
  const bool replacing = ::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
  if (replacing) mode = existing.st_mode & 07777;

  const std::filesystem::path folder =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  std::string hidden = ".";
  hidden += target.filename().string();
  hidden += ".XXXXXX";
  std::string temporary = (folder / hidden).string();
  FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (fd.get() < 0) return failure("cannot write", path, errno);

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
