/*
 * Formats byte amounts in 1000-based units with two decimals, and rates and durations for the
 * progress dialog. formatRate clamps its double to a uint64 and hands it to formatAmount.
 */
#include "core/transfer/transfer_format.h"

#include <array>
#include <cmath>
#include <limits>

namespace sdcb {

namespace {

struct Unit {
  std::uint64_t size;
  std::string_view name;
};

constexpr std::array<Unit, 3> units{{
    {1'000, "kB"},
    {1'000'000, "MB"},
    {1'000'000'000, "GB"},
}};

// The amount in hundredths of the unit, rounded half up; free of overflow for every uint64.
std::uint64_t hundredths(std::uint64_t bytes, std::uint64_t unit) {
  // Whole units and the rounded remainder are computed apart, so bytes * 100 is never formed. For
  // example, 1500 bytes in kB gives 1 * 100 + (50000 + 500) / 1000 = 150, which twoDecimals writes
  // as "1.50".
  return bytes / unit * 100 + (bytes % unit * 100 + unit / 2) / unit;
}

std::string twoDecimals(std::uint64_t value) {
  const std::uint64_t fraction = value % 100;
  return std::to_string(value / 100) + (fraction < 10 ? ".0" : ".") + std::to_string(fraction);
}

} // namespace

std::string formatAmount(std::uint64_t bytes) {
  if (bytes < units.front().size) {
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  }
  std::size_t u = 0;
  while (u + 1 < units.size() && bytes >= units[u + 1].size) {
    ++u;
  }
  std::uint64_t value = hundredths(bytes, units[u].size);
  // 999,999 bytes round to 1000.00 kB: that is 1.00 MB.
  if (value >= 100'000 && u + 1 < units.size()) {
    ++u;
    value = hundredths(bytes, units[u].size);
  }
  return twoDecimals(value) + " " + std::string(units[u].name);
}

std::string formatRate(double bytesPerSecond) {
  std::uint64_t bytes = 0;
  constexpr double largest = static_cast<double>(std::numeric_limits<std::uint64_t>::max());
  if (!std::isfinite(bytesPerSecond)) {
    bytes = 0; // no time has passed yet, or no measure at all
  } else if (bytesPerSecond >= largest) {
    bytes = std::numeric_limits<std::uint64_t>::max();
  } else if (bytesPerSecond > 0) {
    bytes = static_cast<std::uint64_t>(std::round(bytesPerSecond));
  }
  return formatAmount(bytes) + "/s";
}

std::string formatDuration(double seconds, std::string_view secWord, std::string_view minWord) {
  constexpr double longest = 1e6 * 365.25 * 24 * 3600;
  if (std::isnan(seconds) || seconds > longest) {
    return {};
  }
  // A negative duration shows as "0 sec". For example, 185 seconds gives "3 minutes 5 sec". The
  // bound of a million years keeps llround within long long.
  const long long total = seconds > 0 ? std::llround(seconds) : 0;
  const std::string secPart = std::to_string(total % 60) + " " + std::string(secWord);
  if (total < 60) {
    return secPart;
  }
  return std::to_string(total / 60) + " " + std::string(minWord) + " " + secPart;
}

} // namespace sdcb
