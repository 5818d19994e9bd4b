#pragma once
// The command line of the unattended modes: --download, --list, --verify and --help.
#include "core/listing/listing_parser.h"

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sdcb {

enum class CommandMode { Window, Download, List, Verify, Help };

struct CommandOptions {
  CommandMode mode = CommandMode::Window;
  // The date range, both days included; a missing end is open.
  std::optional<std::chrono::year_month_day> from;
  std::optional<std::chrono::year_month_day> to;
  // A time of day at an end (seconds since midnight), compared with the time in the entry's
  // name; nullopt: the whole day. A to time without seconds stands for its minute's last second.
  std::optional<std::chrono::seconds> fromTime;
  std::optional<std::chrono::seconds> toTime;
  // --new: only the entries the folder's ledger does not hold as fetched into it.
  bool onlyNew = false;
  // --manifest: where the CSV of the selected entries goes.
  std::optional<std::string> manifest;
  // Each of these, when given, overrides the settings file for this run.
  std::optional<ListingMode> listingMode;
  std::optional<std::array<bool, 4>> cameras;
  std::optional<std::string> into;
  // The settings file to read instead of the one beside the executable.
  std::optional<std::string> settingsFile;
  // Transfers at once, 1..4; a cap on the download rate in bytes per second, 0 for none; the
  // server's public-key pin (sha256//...). Each overrides the settings file for this run.
  std::optional<int> connections;
  std::optional<long long> limitRateBytes;
  std::optional<std::string> trustKey;
};

struct ParsedCommand {
  CommandOptions options;
  std::string error; // empty when the command line is valid
};

// True when the arguments ask for a command-line mode rather than the window: any argument that
// starts with "--", and "-h". The window takes no arguments of its own; Qt's own start-up options
// are written with one dash.
bool wantsCommandLine(const std::vector<std::string>& args);

// The arguments after the program's name. Exactly one of --download, --list, --verify and
// --help; options take their value as the next argument or after "=" ("--from=today"). DATE words
// are read relative to today, and --from and --to take a DATE with an optional "T" and time of
// day (2026-12-10T14:30). --help wins over everything else, so that it always answers. An error
// names an option by its name at most and never repeats a value or an argument that is none of
// ours: any of them may be a password typed in the wrong place.
ParsedCommand parseCommandLine(const std::vector<std::string>& args,
                               std::chrono::year_month_day today);

// A time of day, HH:MM or HH:MM:SS (hour with one or two digits, 0..23), as the first and the
// last second it stands for: "14:30" is 14:30:00 to 14:30:59, "14:30:15" that second alone.
struct TimeWord {
  std::chrono::seconds first;
  std::chrono::seconds last;
  bool operator==(const TimeWord&) const = default;
};
std::optional<TimeWord> parseTimeWord(std::string_view word);

// A DATE word: yyyy-MM-dd or yyyy_MM_dd (month and day with one or two digits, one kind of
// separator), "today" or "yesterday"; nullopt for anything else or a day that does not exist.
std::optional<std::chrono::year_month_day> parseDateWord(std::string_view word,
                                                         std::chrono::year_month_day today);

// "0,1,3": the cameras named, each a digit 0..3, at least one; nullopt for anything else.
std::optional<std::array<bool, 4>> parseCameraList(std::string_view text);

// A rate in bytes per second: decimal digits and an optional k or K (times 1024) or m or M
// (times 1024 * 1024); "0" is no cap. nullopt for a sign, blanks, any other text, or a rate
// beyond long long.
std::optional<long long> parseRate(std::string_view text);

// What --help prints.
std::string commandUsage(std::string_view program);

} // namespace sdcb
