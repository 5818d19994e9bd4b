#include "core/selection/time_range.h"

#include "core/selection/date_range.h"
#include "core/settings/date_text.h"

#include <string>

namespace sdcb {
namespace {

using namespace std::chrono;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Two digits at text[at], as a number below limit.
std::optional<int> twoDigits(std::string_view text, std::size_t at, int limit) {
  if (at + 2 > text.size() || !isDigit(text[at]) || !isDigit(text[at + 1])) return std::nullopt;
  const int value = (text[at] - '0') * 10 + (text[at + 1] - '0');
  if (value >= limit) return std::nullopt;
  return value;
}

// HHmmss or HH_mm_ss at the front of text, with no digit after it.
std::optional<seconds> timeAtFront(std::string_view text) {
  for (const std::size_t step : {std::size_t{2}, std::size_t{3}}) {
    const std::size_t length = step * 2 + 2;
    if (text.size() < length || (text.size() > length && isDigit(text[length]))) continue;
    if (step == 3 && (text[2] != '_' || text[5] != '_')) continue;
    const auto hour = twoDigits(text, 0, 24);
    const auto minute = twoDigits(text, step, 60);
    const auto second = twoDigits(text, step * 2, 60);
    if (hour && minute && second) return hours{*hour} + minutes{*minute} + seconds{*second};
  }
  return std::nullopt;
}

std::optional<seconds> timeAfter(std::string_view name, std::string_view dateText) {
  const std::size_t at = name.find(dateText);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = name.substr(at + dateText.size());
  if (rest.empty() || (rest.front() != '_' && rest.front() != '-')) return std::nullopt;
  rest.remove_prefix(1);
  return timeAtFront(rest);
}

// The instant an end stands for: a from end without a time is its day's first second, a to end
// its last.
seconds endTime(const RangeEnd& end, bool isTo) {
  return end.time.value_or(isTo ? seconds{hours{24}} - seconds{1} : seconds{0});
}

} // namespace

std::optional<seconds> entryTime(std::string_view entry, ListingMode mode) {
  const auto date = entryDate(entry, mode);
  if (!date) return std::nullopt;
  // Only as far as entryDate looks, so that both read the same name.
  const std::string_view text = entry.substr(0, 255);
  const std::string_view name = text.substr(text.rfind('/') + 1);
  std::string compact(*date);
  std::erase(compact, kDateSeparator);
  if (const auto time = timeAfter(name, compact)) return time;
  return timeAfter(name, *date);
}

bool entryInRange(std::string_view entry, ListingMode mode, const EntryRange& range) {
  if (!range.from && !range.to) return true;
  const auto dateText = entryDate(entry, mode);
  if (!dateText) return false;
  const auto date = parseDateText(*dateText);
  if (!date) return false;
  const auto day = sys_days{*date};
  const bool onFromDay = range.from && day == sys_days{range.from->date};
  const bool onToDay = range.to && day == sys_days{range.to->date};
  if (range.from && day < sys_days{range.from->date}) return false;
  if (range.to && day > sys_days{range.to->date}) return false;
  const bool needsTime = (onFromDay && range.from->time) || (onToDay && range.to->time);
  if (!needsTime) return true;
  const auto time = entryTime(entry, mode);
  if (!time) return false;
  if (onFromDay && *time < endTime(*range.from, false)) return false;
  if (onToDay && *time > endTime(*range.to, true)) return false;
  return true;
}

} // namespace sdcb
