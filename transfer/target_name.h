#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace sdcb {

// The text after the address's last "/", and of that the text after its last backslash.
std::string lastSegment(std::string_view address);

// The name a downloaded file is written under, or an error text when there is no safe name.
struct TargetName {
  std::string name;  // empty when refused
  std::string error; // empty when name is usable
};

// targetFilename when it is not empty, else the last segment of the address. A name that could
// leave the download folder or is no file name at all ("", ".", "..", a path separator, a NUL)
// is refused.
TargetName targetName(std::string_view address, std::string_view targetFilename);

// The folder and the name with one "/" between them; an empty folder gives the bare name, which
// is relative to the current folder.
std::string targetPath(std::string_view folder, std::string_view name);

// Names handed out within one copy, so that a later file never overwrites an earlier one of the
// same copy: a taken name comes back as "name (2).avi", "name (3).avi", ...
class NameReservations {
public:
  std::string reserve(std::string_view name);

private:
  std::unordered_set<std::string> m_taken;
  std::unordered_map<std::string, unsigned> m_nextNumber;
};

} // namespace sdcb
