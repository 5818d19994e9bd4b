#pragma once
// The progress dialog's amounts, rates and durations. These rules serve only the downloader
// stand-in's dialog (platform/copy_dialog); they live here, without Qt, to be tested alone.
#include <cstdint>
#include <string>
#include <string_view>

namespace sdcb {

// "1 byte", "999 bytes", "1.50 kB", "12.35 MB", "3.20 GB": 1000-based, two decimals from 1000 bytes
// up.
std::string formatAmount(std::uint64_t bytes);

// The amount per second, e.g. "1.50 kB/s". A rate that cannot be measured (negative, infinite,
// not a number) shows as "0 bytes/s".
std::string formatRate(double bytesPerSecond);

// Whole seconds, e.g. "42 sec" or "3 minutes 5 sec" with the dialog's words. An estimate that
// cannot be given (infinite, not a number, beyond a million years) gives an empty text.
std::string formatDuration(double seconds, std::string_view secWord, std::string_view minWord);

} // namespace sdcb
