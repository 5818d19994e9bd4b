#include "core/settings/held_folder.h"

namespace sdcb {

HeldFolder::~HeldFolder() = default;

// Windows names files in UTF-16, which every path the program is given converts to; only bytes
// that are no text at all end here.
std::string HeldFolder::open(const std::string&) {
  return "the folder's name is not valid text";
}

} // namespace sdcb
