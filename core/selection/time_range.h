#pragma once
// A range of dates with an optional time of day at each end, matched against the date and time
// in a listing entry's name (an incident's window is minutes, not days).
#include "core/listing/listing_parser.h"

#include <chrono>
#include <optional>
#include <string_view>

namespace sdcb {

struct RangeEnd {
  std::chrono::year_month_day date;
  // Seconds since midnight; nullopt: the whole day.
  std::optional<std::chrono::seconds> time = std::nullopt;
};

// Both ends included; a missing end is open.
struct EntryRange {
  std::optional<RangeEnd> from = std::nullopt;
  std::optional<RangeEnd> to = std::nullopt;
};

// The time of day in an entry's file name (the text after its last "/"), right after the entry's
// date (entryDate) written as yyyyMMdd or yyyy_MM_dd: a "_" or "-", then HHmmss or HH_mm_ss, then
// no further digit. Recordings carry the day twice
// ("/mnt/sd/2024_05_01/1/ch1_20240501_123045.avi"), snapshots once
// ("/mnt/sd/snapshort/chn2_2024_05_01_123045.jpg"). nullopt for a name without one, or an hour,
// minute or second out of range. It is when the file was started.
std::optional<std::chrono::seconds> entryTime(std::string_view entry, ListingMode mode);

// Whether the entry's date, and its time where an end on the same day asks for one, lies in
// range. No end: every entry. An entry without a date is outside any range, as in the window.
// An entry without a time is outside when its day is an end's day and that end has a time: the
// window was asked for to prove what lies in it, and a file that cannot be placed would put
// anything of that day into it; an entry of a day strictly inside the range is in either way.
bool entryInRange(std::string_view entry, ListingMode mode, const EntryRange& range);

} // namespace sdcb
