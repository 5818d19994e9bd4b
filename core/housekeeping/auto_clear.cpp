/*
 * Date and path helpers for auto-clear: the dated folder's name, the day some number of days back,
 * and a folder path ending in a separator.
 */
#include "core/housekeeping/auto_clear.h"

#include "core/settings/path_delimiter.h"

#include <cstdio>

namespace sdcb {

std::string dayStamp(std::chrono::year_month_day day) {
  char buffer[32];
  const int length =
      std::snprintf(buffer, sizeof buffer, "%04d%02u%02u", static_cast<int>(day.year()),
                    static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
  return std::string(buffer, static_cast<std::size_t>(length));
}

std::chrono::year_month_day daysBefore(std::chrono::year_month_day today, int days) {
  // Going through sys_days crosses months and leap days: 1 March 2024 less 1 is 29 February.
  return std::chrono::year_month_day{std::chrono::sys_days{today} - std::chrono::days{days}};
}

std::string withTrailingDelimiter(std::string folder) {
  if (folder.empty() || !isPathDelimiter(folder.back())) folder += kPathDelimiter;
  return folder;
}

} // namespace sdcb
