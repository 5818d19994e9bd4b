/*
 * Opens a folder as a directory descriptor and names it through /proc/self/fd, closing any folder
 * held before.
 */
#include "core/settings/held_folder.h"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace sdcb {

HeldFolder::~HeldFolder() {
  if (m_fd >= 0) ::close(m_fd);
}

std::string HeldFolder::open(const std::string& pathBytes) {
  if (m_fd >= 0) ::close(m_fd);
  m_name.clear();
  // O_DIRECTORY makes anything but a folder fail; O_CLOEXEC keeps the descriptor from child
  // programs.
  m_fd = ::open(pathBytes.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (m_fd < 0) return std::generic_category().message(errno);
  m_name = "/proc/self/fd/" + std::to_string(m_fd);
  return {};
}

} // namespace sdcb
