#pragma once
// A folder kept open while this object lives, with a name that reaches exactly that folder
// whatever bytes its path holds (Linux: /proc/self/fd/N).
#include <string>

namespace sdcb {

class HeldFolder {
public:
  HeldFolder() = default;
  ~HeldFolder();
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;

  // Returns "" once the folder is held, else why not (also where the system has no such name).
  std::string open(const std::string& pathBytes);
  const std::string& name() const { return m_name; }

private:
  int m_fd = -1;
  std::string m_name;
};

} // namespace sdcb
