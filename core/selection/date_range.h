#pragma once

#include "core/listing/listing_parser.h"
#include "core/selection/tick_rules.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sdcb {

// The "yyyy_MM_dd" date of a listing entry, as a view into entry, or nothing when the entry has
// none in this mode: AVI entries give the 10 characters after "/mnt/sd/", snapshot entries (those
// holding "snapshort") the 10 characters 5 places after the first "chn". Only the first 255
// characters of an entry are looked at, and an entry without "/mnt/sd/" has no date.
std::optional<std::string_view> entryDate(std::string_view entry, ListingMode mode);

// Ticks every entry whose date lies between fromText and toText, both ends included, compared
// byte by byte. Never unticks: entries outside the range or without a date keep their tick.
// Returns the number of entries in the range (all of them are ticked afterwards).
std::size_t applyDateRange(const TextList& entries, Ticks& ticks, ListingMode mode,
                           std::string_view fromText, std::string_view toText);

// The two date pickers keep the from date no later than the to date.
struct DatePair {
  std::chrono::year_month_day from;
  std::chrono::year_month_day to;
};

// After the user changed the from date: a to date before it moves up to the same day.
DatePair afterFromChanged(DatePair dates);
// After the user changed the to date: a from date after it moves down to the same day.
DatePair afterToChanged(DatePair dates);

} // namespace sdcb
