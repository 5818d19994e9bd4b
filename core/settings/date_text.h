#pragma once
// The program-wide text form of dates: "yyyy_MM_dd".
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace sdcb {

inline constexpr char kDateSeparator = '_';

// Year (four digits), month and day (one or two digits each), separated by "_", naming a
// real calendar day. Anything else, the empty text included, gives nullopt.
std::optional<std::chrono::year_month_day> parseDateText(std::string_view text);

// Zero-padded with a four-digit year: 31 December 1901 is "1901_12_31".
std::string formatDateText(std::chrono::year_month_day date);

} // namespace sdcb
