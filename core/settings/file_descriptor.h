#pragma once
// A POSIX file descriptor that is closed when it goes out of scope.
#include <unistd.h>

#include <utility>

namespace sdcb {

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

} // namespace sdcb
