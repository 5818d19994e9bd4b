#pragma once
// What an unattended run works with: the settings file's values with the command line's
// overrides, and the listed entries it takes.
#include "core/cli/command_options.h"
#include "core/listing/listing_parser.h"
#include "core/listing/text_list.h"
#include "core/selection/time_range.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace sdcb {

struct RunSettings {
  // Bytes as the file holds them (the caller decodes them as the window does).
  std::string url;
  std::string user;
  std::string password;
  // nullopt: the file has no Directory key, and the folder is the executable's, as in the window.
  std::optional<std::string> directory;
  ListingMode mode = ListingMode::Avi;
  std::array<bool, 4> cameras{};
  int connections = 1;
  long long maxRateBytes = 0; // per second; 0: no cap
  std::string trustedKey;     // a sha256// pin, or empty: none
};

// The values the window would show after reading the settings file's bytes (see shownValue),
// then the options' overrides.
RunSettings runSettings(const std::string& settingsBytes, const CommandOptions& options);

// The positions of the entries a run takes, in list order: with neither end of the range given,
// every entry; else the entries that the window's date range ticks (applyDateRange) for these
// days, a missing end being open.
std::vector<std::size_t> selectEntries(const TextList& entries, ListingMode mode,
                                       const std::optional<std::chrono::year_month_day>& from,
                                       const std::optional<std::chrono::year_month_day>& to);

// The range the options ask for, with the times of day.
EntryRange entryRange(const CommandOptions& options);

// As above for whole days; with a time of day at either end, the entries in range by date and
// time (entryInRange).
std::vector<std::size_t> selectEntries(const TextList& entries, ListingMode mode,
                                       const EntryRange& range);

} // namespace sdcb
