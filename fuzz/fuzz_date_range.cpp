// The date range over listed entries. Input: a first line of the mode ("J" for snapshots,
// anything else for recordings) and the from date, a second line with the to date, then a
// storage page body whose entries are listed with every camera.
#include "check.h"

#include "core/listing/listing_parser.h"
#include "core/listing/page_lines.h"
#include "core/selection/date_range.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string_view>

using namespace sdcb;
using sdcb::fuzz::takeLine;
using sdcb::fuzz::within;

namespace {

// Byte order, as the unsigned values of the bytes, with a shorter text before its extensions.
int compareBytes(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  const int head = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);
  if (head != 0) return head;
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

void checkRange(const TextList& entries, ListingMode mode, std::string_view from,
                std::string_view to, std::string_view seed) {
  // Some entries ticked beforehand, and a tick list that may be shorter or longer.
  const std::size_t tickCount = entries.size() + seed.size() % 3 - (entries.empty() ? 0 : 1);
  Ticks before(tickCount);
  for (std::size_t i = 0; i < tickCount; ++i)
    before[i] = seed.empty() ? 0 : char(seed[i % seed.size()] & 1);
  Ticks ticks = before;
  const std::size_t inRange = applyDateRange(entries, ticks, mode, from, to);

  const std::string_view fromCut = from.substr(0, 255);
  const std::string_view toCut = to.substr(0, 255);
  std::size_t counted = 0;
  for (std::size_t i = 0; i < tickCount; ++i) {
    FUZZ_CHECK(!before[i] || ticks[i]); // never unticks
    if (i >= entries.size()) {
      FUZZ_CHECK(ticks[i] == before[i]);
      continue;
    }
    const auto date = entryDate(entries[i], mode);
    if (date) {
      FUZZ_CHECK(date->size() == 10);
      FUZZ_CHECK(within(*date, entries[i].substr(0, 255)));
    }
    const bool in = date && compareBytes(fromCut, *date) <= 0 && compareBytes(*date, toCut) <= 0;
    if (in) {
      ++counted;
      FUZZ_CHECK(ticks[i]);
    } else {
      FUZZ_CHECK(ticks[i] == before[i]);
    }
  }
  FUZZ_CHECK(inRange == counted);
  if (compareBytes(fromCut, toCut) > 0) FUZZ_CHECK(inRange == 0);
}

std::chrono::year_month_day dayOf(std::string_view bytes, std::size_t at) {
  auto byte = [&](std::size_t i) {
    return bytes.empty() ? 0u
                         : unsigned(static_cast<unsigned char>(bytes[(at + i) % bytes.size()]));
  };
  return std::chrono::year_month_day{std::chrono::year(int(byte(0) * 256 + byte(1)) - 30000),
                                     std::chrono::month(byte(2) % 12 + 1),
                                     std::chrono::day(byte(3) % 31 + 1)};
}

void checkPickers(std::string_view seed) {
  const DatePair dates{dayOf(seed, 0), dayOf(seed, 4)};
  const DatePair fromMoved = afterFromChanged(dates);
  FUZZ_CHECK(fromMoved.from == dates.from && fromMoved.from <= fromMoved.to);
  FUZZ_CHECK(dates.from > dates.to || fromMoved.to == dates.to);
  const DatePair toMoved = afterToChanged(dates);
  FUZZ_CHECK(toMoved.to == dates.to && toMoved.from <= toMoved.to);
  FUZZ_CHECK(dates.from > dates.to || toMoved.from == dates.from);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view rest = input;
  std::string_view from = takeLine(rest);
  const std::string_view to = takeLine(rest);
  const ListingMode mode = from.starts_with('J') ? ListingMode::Jpg : ListingMode::Avi;
  if (!from.empty()) from.remove_prefix(1);

  // The entries as the parser lists them, and every line taken as an entry as it stands.
  const ListingResult listed = parseListing(rest, mode, {true, true, true, true}, false, {});
  checkRange(listed.entries, mode, from, to, input);
  TextList lines;
  PageLineReader reader(rest);
  for (std::string_view line; reader.next(line);)
    lines.push_back(line);
  checkRange(lines, mode, from, to, input);
  checkPickers(input);
  return 0;
}
