#pragma once
// Download target names. Apart from lastSegment, which the preview uses too, these rules serve
// only the downloader stand-in (net/copy_transfer); they live here, without Qt, to be tested alone.
#include "core/listing/text_list.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace sdcb {

// The text after the address's last "/", and of that the text after its last backslash.
std::string lastSegment(std::string_view address);

// The name the address's last segment stands for: the segment with its %XX escapes undone (before
// the split, so that an escaped separator separates too), read as UTF-8 where it is valid and as
// Latin-1 elsewhere.
std::string nameInAddress(std::string_view address);

// The name a downloaded file is written under, or an error text when there is no safe name.
struct TargetName {
  std::string name;  // empty when refused
  std::string error; // empty when name is usable
};

// The longest file name most file systems take, in bytes of its UTF-8 form.
inline constexpr std::size_t kMaxNameBytes = 255;

// targetFilename (UTF-8) when it is not empty, else nameInAddress(address). Only a name that
// looks like a card file is given: one that could leave the download folder or is no file name
// at all ("", ".", "..", a path separator, a NUL), a control character (below 0x20, 0x7F), a
// leading "." (hidden files, start-up scripts), more than kMaxNameBytes bytes, or, when
// requiredExtension is not empty, another ending than requiredExtension (in any letter case) is
// refused, as is, on every system, a name Windows takes for another or for a device: a trailing
// dot or space, a device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9) before any extension; on
// Windows also a name with one of <>:"|?*.
TargetName targetName(std::string_view address, std::string_view targetFilename,
                      std::string_view requiredExtension = {});

// The names (in ASCII lower case) that more than one of the card entries ends in: entries whose
// files would be saved under one name, told apart by the folders on the card only.
std::vector<std::string> sharedNames(const TextList& entries);

// The folder and the name with one "/" between them; an empty folder gives the bare name, which
// is relative to the current folder.
std::string targetPath(std::string_view folder, std::string_view name);

// Names handed out within one copy, so that a later file never overwrites an earlier one of the
// same copy: a taken name comes back as "name (2).avi", "name (3).avi", ..., its stem shortened
// (never within a UTF-8 character) where the number would take it past kMaxNameBytes. Names that
// differ only in the case of their letters are one name, as they are on Windows (and on the
// memory cards and sticks the files may go to).
class NameReservations {
public:
  std::string reserve(std::string_view name);
  // Marks name as in use by this copy (a file it found there already), without numbering it.
  void hold(std::string_view name);
  // Whether name has been handed out by this copy already.
  bool taken(std::string_view name) const;

private:
  std::unordered_set<std::string> m_taken;                // in lower case
  std::unordered_map<std::string, unsigned> m_nextNumber; // by the name in lower case
};

} // namespace sdcb
