#pragma once

#include "core/listing/text_list.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace sdcb {

enum class ListingMode { Avi, Jpg };

// Length of a listing entry, counted from the "/mnt/" of its page line.
inline constexpr std::size_t kAviEntryLength = 49;
inline constexpr std::size_t kJpgEntryLength = 68;

struct ListingResult {
  TextList entries;  // in page order, duplicates kept
  std::string label; // the storage label after the pass
  std::string error; // empty when the pass ran through
};

// One pass over the lines of a page body (the page without its first line, see pageBody),
// where they lie: no line is copied. Lines with "/mnt/" become entries of the mode's kind when
// their camera (AVI: the digit in column 30; JPG: the character after the first "chn", or the third
// character without one) is ticked in cameras; cameras[0] is camera 0 or channel 1. With the
// storage rule on, lines without "/mnt/" set or extend the storage label, which starts as label
// and never grows beyond kMaxPageLineLength bytes.
// A camera or channel character that is not a digit stops the pass: error says so, and the
// entries and label reached so far are kept.
ListingResult parseListing(std::string_view body, ListingMode mode,
                           const std::array<bool, 4>& cameras, bool storageRule, std::string label);

// The same pass, fed piece by piece while a page arrives, so that the parse hides under the
// transfer. Each piece ends at a line end (or is the body's last piece): the result is that of
// parseListing over the pieces joined.
class ListingParser {
public:
  ListingParser(ListingMode mode, const std::array<bool, 4>& cameras, bool storageRule,
                std::string label);
  // Room for the entries of a body of about this size.
  void reserve(std::size_t bodyBytes);
  void feed(std::string_view lines);
  ListingResult take();

private:
  // False: the line stops the pass.
  bool takeLine(std::string_view line);

  ListingMode m_mode;
  std::array<bool, 4> m_cameras;
  bool m_storageRule;
  bool m_stopped = false;
  ListingResult m_result;
};

// The caption of the select-all box for a list of itemCount items.
std::string countCaption(std::size_t itemCount);

} // namespace sdcb
