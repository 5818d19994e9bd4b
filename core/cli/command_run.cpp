/*
 * Builds what an unattended run works with and which listed entries it takes. runSettings reads
 * each key through the same shownValue path the window uses, then lets every option given on the
 * command line replace the file's value. The selectEntries overloads turn a range into entry
 * positions in list order: whole days go through applyDateRange on a fresh tick vector, while a
 * time of day at either end sends each entry through entryInRange. entryRange carries
 * CommandOptions over to that second overload.
 */
#include "core/cli/command_run.h"

#include "core/selection/date_range.h"
#include "core/selection/tick_rules.h"
#include "core/settings/date_text.h"
#include "core/settings/ini_profile.h"
#include "core/settings/settings_rules.h"

namespace sdcb {
namespace {

// The key is looked up by name and type, and the section's raw value goes through shownValue, so
// the run sees the value the window would show.
std::string shown(const IniProfile& profile, std::string_view name, KeyType type) {
  const SettingsKey& key = settingsKey(name, type);
  return shownValue(key, profile.read(kSettingsSection, key.name));
}

// Any number other than 0 counts as true; text that parseProfileNumber rejects counts as false.
bool shownBoolean(const IniProfile& profile, std::string_view name) {
  return parseProfileNumber(shown(profile, name, KeyType::Boolean)).value_or(0) != 0;
}

} // namespace

RunSettings runSettings(const std::string& settingsBytes, const CommandOptions& options) {
  const IniProfile profile(settingsBytes);
  RunSettings run;
  run.url = shown(profile, "URL", KeyType::Text);
  run.user = shown(profile, "UserName", KeyType::Text);
  run.password = shown(profile, "Password", KeyType::Text);
  // Directory is set only when the key exists, so nullopt keeps meaning "no key"; a key that is
  // present but empty still sets it.
  if (profile.read(kSettingsSection, "Directory"))
    run.directory = shown(profile, "Directory", KeyType::Text);
  // A nonzero AVIJPG selects snapshots, anything else recordings.
  run.mode = shownBoolean(profile, "AVIJPG") ? ListingMode::Jpg : ListingMode::Avi;
  for (std::size_t i = 0; i < run.cameras.size(); ++i)
    run.cameras[i] = shownBoolean(profile, "Cam" + std::to_string(i));
  // Text that does not parse falls back to 1; the value is not clamped to 1..4 here.
  run.connections =
      int(parseProfileNumber(shown(profile, "Connections", KeyType::Integer)).value_or(1));
  // The file counts in KB/s, the engine in bytes per second.
  run.maxRateBytes =
      parseProfileNumber(shown(profile, "MaxRate", KeyType::Integer)).value_or(0) * 1024;
  run.trustedKey = shown(profile, "TrustedKey", KeyType::Text);

  // The overrides come after every file value, so the command line wins; limitRateBytes is already
  // in bytes and is not scaled.
  if (options.listingMode) run.mode = *options.listingMode;
  if (options.cameras) run.cameras = *options.cameras;
  if (options.into) run.directory = *options.into;
  if (options.connections) run.connections = *options.connections;
  if (options.limitRateBytes) run.maxRateBytes = *options.limitRateBytes;
  if (options.trustKey) run.trustedKey = *options.trustKey;
  return run;
}

std::vector<std::size_t> selectEntries(const TextList& entries, ListingMode mode,
                                       const std::optional<std::chrono::year_month_day>& from,
                                       const std::optional<std::chrono::year_month_day>& to) {
  std::vector<std::size_t> taken;
  // With neither end given, every position is taken, including entries without a date in their
  // names.
  if (!from && !to) {
    for (std::size_t i = 0; i < entries.size(); ++i)
      taken.push_back(i);
    return taken;
  }
  // An open end is the first or last day there is, never a text beyond every date: an entry
  // whose date place holds something else ("/mnt/sd/nodate.avi") stays out, as in the window.
  using namespace std::chrono;
  const std::string fromText = formatDateText(from.value_or(year_month_day{year{1}, January, 1d}));
  const std::string toText = formatDateText(to.value_or(year_month_day{year{9999}, December, 31d}));
  // The ticks start at 0, so only the entries applyDateRange ticks are taken.
  Ticks ticks(entries.size(), 0);
  applyDateRange(entries, ticks, mode, fromText, toText);
  for (std::size_t i = 0; i < ticks.size(); ++i)
    if (ticks[i]) taken.push_back(i);
  return taken;
}

EntryRange entryRange(const CommandOptions& options) {
  EntryRange range;
  // A time of day is kept only together with its date; a fromTime without from is dropped.
  if (options.from) range.from = RangeEnd{*options.from, options.fromTime};
  if (options.to) range.to = RangeEnd{*options.to, options.toTime};
  return range;
}

std::vector<std::size_t> selectEntries(const TextList& entries, ListingMode mode,
                                       const EntryRange& range) {
  // One timed end is enough: --from 2026-12-10T14:30 with a plain --to still tests every entry by
  // date and time.
  const bool withTime = (range.from && range.from->time) || (range.to && range.to->time);
  // Whole days select exactly what the window's date range ticks.
  if (!withTime)
    return selectEntries(entries, mode, range.from ? std::optional(range.from->date) : std::nullopt,
                         range.to ? std::optional(range.to->date) : std::nullopt);
  std::vector<std::size_t> taken;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entryInRange(entries[i], mode, range)) taken.push_back(i);
  return taken;
}

} // namespace sdcb
