/*
 * Turns the unattended program's arguments into CommandOptions and supplies its usage text.
 * parseCommandLine walks the arguments once, taking each value as --name=value or as the next
 * argument, and checks it with the small parsers here (digits, rates, dates, times, camera lists).
 * It then checks the options as a whole: exactly one mode, not both listing kinds, --from not
 * after --to, and no option that belongs to another mode. The first problem ends the parse, and
 * its text is in error. wantsCommandLine decides from the raw arguments whether this path is taken
 * at all.
 */
#include "core/cli/command_options.h"

#include "core/server/key_pin.h"
#include "core/settings/date_text.h"
#include "core/settings/settings_rules.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace sdcb {
namespace {

using namespace std::chrono;

// Names a mode by its flag for error texts; any mode other than the three listed, Window included,
// reads as --help.
const char* modeFlag(CommandMode mode) {
  switch (mode) {
  case CommandMode::Download:
    return "--download";
  case CommandMode::List:
    return "--list";
  case CommandMode::Verify:
    return "--verify";
  default:
    return "--help";
  }
}

// Exactly two decimal digits below limit.
std::optional<int> twoDigitsBelow(std::string_view text, int limit) {
  // Both characters must be ASCII digits and the size exactly two: with limit 24, "07" gives 7,
  // while "24" and "7" give nothing.
  if (text.size() != 2 || text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9')
    return std::nullopt;
  const int value = (text[0] - '0') * 10 + (text[1] - '0');
  if (value >= limit) return std::nullopt;
  return value;
}

// The only characters an option name may hold and still be echoed back; anything else makes
// notOurs tell the position instead.
bool isOptionNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// An argument that is none of ours, told without its text: a mistyped command line may hold a
// password ("--password=…", an address with a login), and cron mails and the journal keep what
// we print. Only an option's name is repeated, and only when it cannot be more than a name.
std::string notOurs(const std::string& arg, std::size_t index) {
  const std::string position = " (argument " + std::to_string(index + 1) + ")";
  // A plain word, or a lone "-", is told only by its position counted from one: the third argument
  // reads "(argument 3)".
  if (arg.size() < 2 || arg[0] != '-') return "unexpected argument" + position;
  // The name ends at the first '=', and with no '=' the whole argument is kept; "--pasword=x" is
  // told as "--pasword", and its value is never printed.
  const std::string name = arg.substr(0, arg.find('='));
  if (std::all_of(name.begin(), name.end(), isOptionNameCharacter))
    return "unknown option: " + name;
  return "unknown option" + position;
}

// Decimal digits and nothing else, within long long.
std::optional<long long> parseDigits(std::string_view text) {
  // The first-character test turns away empty text and the minus sign that from_chars would
  // otherwise accept.
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number beyond long long fails with an error code, and trailing text leaves end short: "12x"
  // and "99999999999999999999" both give nothing.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

} // namespace

// Only the last character may be a unit: "500k" is 500 * 1024 = 512000, "2M" is 2097152, and "0"
// stays 0, which the usage calls no cap. "k" alone leaves empty text and fails in parseDigits.
std::optional<long long> parseRate(std::string_view text) {
  long long unit = 1;
  if (!text.empty()) {
    const char suffix = text.back();
    if (suffix == 'k' || suffix == 'K') unit = 1024;
    if (suffix == 'm' || suffix == 'M') unit = 1024 * 1024;
    if (unit != 1) text.remove_suffix(1);
  }
  const auto number = parseDigits(text);
  // Dividing the maximum by the unit before multiplying refuses a product that would overflow
  // instead of letting it wrap.
  if (!number || *number > std::numeric_limits<long long>::max() / unit) return std::nullopt;
  return *number * unit;
}

// Any argument starting with "--", or exactly "-h", chooses the command line, even one the parser
// later rejects as unknown.
bool wantsCommandLine(const std::vector<std::string>& args) {
  return std::any_of(args.begin(), args.end(),
                     [](const std::string& arg) { return arg.starts_with("--") || arg == "-h"; });
}

// The colon must sit at index 1 or 2, so the hour has one or two digits: "9:05" reads as "09:05",
// and ":05" or "123:05" fail.
std::optional<TimeWord> parseTimeWord(std::string_view word) {
  const std::size_t colon = word.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon > 2) return std::nullopt;
  // A one-digit hour reads as its two-digit form.
  const char hourText[2] = {colon == 1 ? '0' : word[0], word[colon - 1]};
  const auto hour = twoDigitsBelow(std::string_view(hourText, 2), 24);
  std::string_view rest = word.substr(colon + 1);
  // A minute part shorter than two characters fails here, so the remove_prefix below always has
  // two characters to drop.
  const auto minute = twoDigitsBelow(rest.substr(0, 2), 60);
  if (!hour || !minute) return std::nullopt;
  const seconds start = hours{*hour} + minutes{*minute};
  rest.remove_prefix(2);
  // Without seconds the word covers its whole minute: "14:30" gives 14:30:00 to 14:30:59, and the
  // caller takes the first end for --from and the last for --to.
  if (rest.empty()) return TimeWord{start, start + seconds{59}};
  if (rest.front() != ':') return std::nullopt;
  const auto second = twoDigitsBelow(rest.substr(1), 60);
  if (!second) return std::nullopt;
  // With seconds both ends are one instant; text after them, as in "14:30:15x", fails because
  // twoDigitsBelow needs exactly two characters.
  return TimeWord{start + seconds{*second}, start + seconds{*second}};
}

// Subtracting a day through sys_days crosses month and year ends: yesterday of 2026-01-01 is
// 2025-12-31.
std::optional<year_month_day> parseDateWord(std::string_view word, year_month_day today) {
  if (word == "today") return today;
  if (word == "yesterday") return year_month_day{sys_days{today} - days{1}};
  // The hyphenated form is the same date with the program's own separator; mixed separators are
  // no date.
  if (word.find('-') == std::string_view::npos) return parseDateText(word);
  if (word.find(kDateSeparator) != std::string_view::npos) return std::nullopt;
  std::string text(word);
  std::replace(text.begin(), text.end(), '-', kDateSeparator);
  return parseDateText(text);
}

// Each comma-separated item must be a single digit from 0 to 3. "0,1,3" sets three flags, a
// repeated digit just sets its flag again, and empty text, an empty item or a trailing comma
// fails.
std::optional<std::array<bool, 4>> parseCameraList(std::string_view text) {
  std::array<bool, 4> cameras{};
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    if (item.size() != 1 || item[0] < '0' || item[0] > '3') return std::nullopt;
    cameras[std::size_t(item[0] - '0')] = true;
    if (comma == std::string_view::npos) return cameras;
    text.remove_prefix(comma + 1);
  }
}

ParsedCommand parseCommandLine(const std::vector<std::string>& args, year_month_day today) {
  ParsedCommand parsed;
  CommandOptions& o = parsed.options;
  // Help is looked for before anything else is read, so "--help" next to an invalid option still
  // prints the usage.
  if (std::find(args.begin(), args.end(), "--help") != args.end() ||
      std::find(args.begin(), args.end(), "-h") != args.end()) {
    o.mode = CommandMode::Help;
    return parsed;
  }
  // Returns parsed with its error set; whatever options were already filled in stay there.
  const auto fail = [&parsed](std::string error) {
    parsed.error = std::move(error);
    return parsed;
  };
  bool recordings = false;
  bool snapshots = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> value;
    // Only "--" arguments split, at the first '=': "--into=a=b" gives the path "a=b", while a
    // value taken from the next argument keeps every '=' it holds.
    if (const std::size_t equals = name.find('='); name.starts_with("--") && equals != name.npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
    }
    // Advances i past the value it takes, so "--into --new" takes "--new" as the path.
    const auto takeValue = [&]() -> bool {
      if (value) return true;
      if (i + 1 >= args.size()) return false;
      value = args[++i];
      return true;
    };
    const auto noValue = [&] { return !value.has_value(); };

    if (name == "--download" || name == "--list" || name == "--verify") {
      const CommandMode mode = name == "--download" ? CommandMode::Download
                               : name == "--list"   ? CommandMode::List
                                                    : CommandMode::Verify;
      if (!noValue()) return fail(name + " takes no value");
      // Repeating the same mode is accepted; a second, different mode fails.
      if (o.mode != CommandMode::Window && o.mode != mode)
        return fail(std::string(modeFlag(o.mode)) + " and " + name + " exclude each other");
      o.mode = mode;
    } else if (name == "--new") {
      if (!noValue()) return fail(name + " takes no value");
      o.onlyNew = true;
    } else if (name == "--manifest") {
      // An empty value, as in "--manifest=", counts as no path.
      if (!takeValue() || value->empty()) return fail("--manifest needs a path");
      o.manifest = *value;
    } else if (name == "--snapshots" || name == "--recordings") {
      if (!noValue()) return fail(name + " takes no value");
      (name == "--snapshots" ? snapshots : recordings) = true;
    } else if (name == "--from" || name == "--to") {
      if (!takeValue()) return fail(name + " needs a DATE");
      const bool isFrom = name == "--from";
      // The date ends at the first 'T': "2026-12-10T14:30" gives the date "2026-12-10" and the
      // time "14:30".
      const std::size_t t = value->find('T');
      const auto date = parseDateWord(std::string_view(*value).substr(0, t), today);
      if (!date)
        return fail("invalid DATE for " + name +
                    " (a day that exists as yyyy-MM-dd or yyyy_MM_dd, or today or yesterday)");
      (isFrom ? o.from : o.to) = date;
      (isFrom ? o.fromTime : o.toTime).reset();
      if (t != std::string::npos) {
        const auto time = parseTimeWord(std::string_view(*value).substr(t + 1));
        if (!time)
          return fail("invalid time for " + name +
                      " (HH:MM or HH:MM:SS after a T, as 2026-12-10T14:30)");
        (isFrom ? o.fromTime : o.toTime) = isFrom ? time->first : time->last;
      }
    } else if (name == "--cameras") {
      if (!takeValue()) return fail("--cameras needs a list such as 0,1,3");
      o.cameras = parseCameraList(*value);
      if (!o.cameras)
        return fail("invalid camera list for --cameras (digits 0..3 with commas, as 0,1,3)");
    } else if (name == "--connections") {
      if (!takeValue()) return fail("--connections needs a number");
      const auto number = parseDigits(*value);
      if (!number || *number < kMinConnections || *number > kMaxConnections)
        return fail("invalid number for --connections (1 to 4)");
      o.connections = int(*number);
    } else if (name == "--limit-rate") {
      if (!takeValue()) return fail("--limit-rate needs a RATE");
      // Zero is kept as a value, so "--limit-rate 0" still counts as given in the mode checks
      // below.
      o.limitRateBytes = parseRate(*value);
      if (!o.limitRateBytes)
        return fail("invalid RATE for --limit-rate (bytes per second with an optional k or M, as "
                    "500k; 0 for no cap)");
    } else if (name == "--trust-key") {
      if (!takeValue()) return fail("--trust-key needs a key");
      if (!isKeyPin(*value))
        return fail("invalid key for --trust-key (sha256// and 44 base64 characters)");
      o.trustKey = *value;
    } else if (name == "--into" || name == "--settings") {
      // A later --into or --settings replaces an earlier one.
      if (!takeValue() || value->empty()) return fail(name + " needs a path");
      (name == "--into" ? o.into : o.settingsFile) = *value;
    } else {
      // notOurs gets the whole argument and its index, and decides what of it may be printed.
      return fail(notOurs(args[i], i));
    }
  }
  // Options without a mode, such as "--new" alone, leave the mode at Window and fail here.
  if (o.mode == CommandMode::Window)
    return fail("say what to do: --download, --list, --verify or --help");
  if (recordings && snapshots) return fail("--recordings and --snapshots exclude each other");
  // With neither flag, listingMode is left as it was.
  if (snapshots) o.listingMode = ListingMode::Jpg;
  if (recordings) o.listingMode = ListingMode::Avi;
  if (o.from && o.to) {
    // Each end as the instant it stands for: a to end without a time is its day's last second.
    const auto fromInstant = sys_days{*o.from} + o.fromTime.value_or(seconds{0});
    const auto toInstant = sys_days{*o.to} + o.toTime.value_or(days{1} - seconds{1});
    if (toInstant < fromInstant) return fail("--from is after --to");
  }
  const auto notHere = [&](const char* option, const char* owner) {
    return fail(std::string(option) + " belongs to " + owner + ", not to " + modeFlag(o.mode));
  };
  // Each option is checked in turn, and the first one present is the one named in the error.
  if (o.mode == CommandMode::Verify) {
    // Verifying reads the folder and its ledger; nothing of the server or a selection applies.
    const char* owner = "--download or --list";
    if (o.from) return notHere("--from", owner);
    if (o.to) return notHere("--to", owner);
    if (recordings) return notHere("--recordings", owner);
    if (snapshots) return notHere("--snapshots", owner);
    if (o.cameras) return notHere("--cameras", owner);
    if (o.trustKey) return notHere("--trust-key", owner);
    if (o.onlyNew) return notHere("--new", owner);
    if (o.manifest) return notHere("--manifest", owner);
  }
  // The transfer settings apply to a download only, so both list and verify refuse them.
  if (o.mode != CommandMode::Download) {
    if (o.connections) return notHere("--connections", "--download");
    if (o.limitRateBytes) return notHere("--limit-rate", "--download");
  }
  // A listing reads the folder only to tell what its ledger holds.
  if (o.mode == CommandMode::List && o.into && !o.onlyNew && !o.manifest)
    return fail(
        "--into belongs to --download and --verify, and to --list with --new or --manifest");
  // Reached only when every argument and every combination passed.
  return parsed;
}

// The adjacent literals join at compile time, and each + with p makes the rest a std::string; the
// program name starts each usage line.
std::string commandUsage(std::string_view program) {
  const std::string p(program);
  return "Usage:\n"
         "  " +
         p +
         "                 the window\n"
         "  " +
         p +
         " --download [--new] [--from DATE] [--to DATE] [--snapshots] [--cameras 0,1,3]\n"
         "                 [--into DIR] [--manifest FILE] [--connections N]\n"
         "                 [--limit-rate RATE] [--trust-key KEY] [--settings FILE]\n"
         "  " +
         p +
         " --list [--new] [--from DATE] [--to DATE] [--snapshots] [--cameras 0,1,3]\n"
         "                 [--into DIR] [--manifest FILE] [--trust-key KEY] [--settings FILE]\n"
         "  " +
         p +
         " --verify [--into DIR] [--settings FILE]\n"
         "  " +
         p +
         " --help\n"
         "\n"
         "--download fetches the card's files into the download folder, without a window or a\n"
         "display; --list prints them and fetches nothing; --verify checks every file the\n"
         "program fetched into the folder against the length and SHA-256 it recorded.\n"
         "\n"
         "  --new                   only the files this program has not fetched into the\n"
         "                          folder yet, of any day: catches up after a missed run\n"
         "  --from DATE, --to DATE  only files of these days, both included; without them every\n"
         "                          listed file. DATE: yyyy-MM-dd, yyyy_MM_dd, today, yesterday,\n"
         "                          with an optional time of day compared with the time in the\n"
         "                          file's name: 2026-12-10T14:30 or 2026-12-10T14:30:15\n"
         "  --snapshots             snapshots (JPG) instead of recordings (AVI)\n"
         "  --recordings            recordings (AVI), whatever mode the settings file holds\n"
         "  --cameras 0,1,3         these cameras only\n"
         "  --into DIR              the download folder DIR\n"
         "  --manifest FILE         write a CSV of the selected files to FILE: card entry,\n"
         "                          camera, date and time, local file, bytes, SHA-256, state\n"
         "  --connections N         N transfers at once, 1 to 4\n"
         "  --limit-rate RATE       at most RATE bytes per second in all; 500k or 2M with\n"
         "                          k = 1024 and M = 1024 * 1024; 0 for no cap\n"
         "  --trust-key KEY         trust the server's certificate when its public key has\n"
         "                          this pin: sha256// and the base64 of the key's SHA-256\n"
         "  --settings FILE         read FILE instead of the settings file beside the program\n"
         "\n"
         "Server, login, download folder, cameras, mode, connections, rate cap and trusted key\n"
         "come from the settings file; the options override them for this run only, and the\n"
         "file is never written.\n"
         "\n"
         "The download folder keeps a ledger (.sdcardbrowser-ledger.sqlite) of every file fetched\n"
         "into it: a file it holds is not fetched again while it has its recorded length, and no\n"
         "file in the folder is ever replaced (a name in use gives the new file a numbered name).\n"
         "A transfer that is cut or stalls is tried again after 1 s and after 4 s, from where it\n"
         "stopped when the server can. A file appears only whole, under its name. One download\n"
         "into a folder runs at a time.\n"
         "\n"
         "Exit status: 0 every selected file was fetched or already there (--verify: every file\n"
         "is as recorded); 1 some files failed, the others are complete (--verify: a file is\n"
         "missing or changed); 2 a usage error, an unreadable settings file, a listing that\n"
         "failed, or another download into the folder running; 128 + N stopped by signal N\n"
         "(TERM, INT, HUP): the files told as fetched are complete, and the file under way\n"
         "leaves nothing behind.\n";
}

} // namespace sdcb
