/*
 * Parses and formats the program's "yyyy_MM_dd" date text. parseDateText consumes one shared view
 * from the front with takeDigits and takeSeparator, and accepts only a real calendar day with
 * nothing left over.
 */
#include "core/settings/date_text.h"

#include <cstdio>

namespace sdcb {
namespace {

// Reads minDigits..maxDigits decimal digits from the front of text.
std::optional<unsigned> takeDigits(std::string_view& text, std::size_t minDigits,
                                   std::size_t maxDigits) {
  std::size_t count = 0;
  unsigned value = 0;
  // At most four digits are ever read, so value cannot overflow.
  while (count < text.size() && count < maxDigits && text[count] >= '0' && text[count] <= '9') {
    value = value * 10 + static_cast<unsigned>(text[count] - '0');
    ++count;
  }
  // A digit run longer than maxDigits is refused rather than split: "20245_1_1" fails on the year.
  if (count < minDigits || (count < text.size() && text[count] >= '0' && text[count] <= '9'))
    return std::nullopt;
  text.remove_prefix(count);
  return value;
}

bool takeSeparator(std::string_view& text) {
  if (text.empty() || text.front() != kDateSeparator) return false;
  text.remove_prefix(1);
  return true;
}

} // namespace

std::optional<std::chrono::year_month_day> parseDateText(std::string_view text) {
  const auto year = takeDigits(text, 4, 4);
  if (!year || !takeSeparator(text)) return std::nullopt;
  const auto month = takeDigits(text, 1, 2);
  if (!month || !takeSeparator(text)) return std::nullopt;
  const auto day = takeDigits(text, 1, 2);
  if (!day || !text.empty()) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{static_cast<int>(*year)},
                                         std::chrono::month{*month}, std::chrono::day{*day}};
  // Year 0 is refused even though chrono accepts it; ok() rejects days such as "2023_2_29".
  if (*year == 0 || !date.ok()) return std::nullopt;
  return date;
}

std::string formatDateText(std::chrono::year_month_day date) {
  // Any year_month_day fits: the year takes at most six characters with its sign, the month and
  // day at most three each.
  char buffer[32];
  const int length = std::snprintf(
      buffer, sizeof buffer, "%04d%c%02u%c%02u", static_cast<int>(date.year()), kDateSeparator,
      static_cast<unsigned>(date.month()), kDateSeparator, static_cast<unsigned>(date.day()));
  return std::string(buffer, static_cast<std::size_t>(length));
}

} // namespace sdcb
