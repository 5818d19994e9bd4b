/*
 * Turns the simulator's argument list into a SimOptions record and an error message, and supplies
 * the help text that lists the same options. parseOptions walks the arguments once: bare flags set
 * booleans directly, and each option that takes a value is looked up in a map of setters that
 * parse the next argument into its field. A setter that returns false ends parsing at once, with
 * an error naming the option and the value. Rules that link several options are checked only after
 * the whole list has been read. parseDay and matchesPattern are also used on their own, for the
 * generated card's last day and for the fault rules.
 */
#include "sim/sim_options.h"

#include <charconv>
#include <functional>
#include <map>

namespace sdcb::sim {
namespace {

// The whole text must be a number: "12a" fails because from_chars stops at 'a', and "-1" fails for
// an unsigned field because from_chars accepts a minus sign only for signed types. A value too
// large for the field returns result_out_of_range, so it fails as well.
template <typename Number> bool toNumber(std::string_view text, Number& out) {
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, out);
  return error == std::errc() && ptr == end && !text.empty();
}

// Splits "PATTERN=VALUE" at the last "=" (a status code holds none) or at the first one
// (a redirect's target may hold some).
bool toRule(const std::string& text, bool atLast, PatternRule& rule) {
  const std::size_t equals = atLast ? text.rfind('=') : text.find('=');
  if (equals == std::string::npos || equals == 0 || equals + 1 == text.size()) return false;
  rule = {text.substr(0, equals), text.substr(equals + 1)};
  return true;
}

// yyyy-MM-dd or yyyy_MM_dd, a real day.
std::optional<std::chrono::year_month_day> parseDay(std::string_view text) {
  int y = 0;
  unsigned m = 0;
  unsigned d = 0;
  // Both separators must be the same character, so "2015-04_14" is refused. The three number
  // fields must parse in full.
  if (text.size() != 10 || text[4] != text[7] || (text[4] != '-' && text[4] != '_') ||
      !toNumber(text.substr(0, 4), y) || !toNumber(text.substr(5, 2), m) ||
      !toNumber(text.substr(8, 2), d))
    return std::nullopt;
  const std::chrono::year_month_day day{std::chrono::year{y}, std::chrono::month{m},
                                        std::chrono::day{d}};
  // year_month_day::ok refuses days that do not exist, such as 2015-02-30, even though each field
  // parsed.
  if (!day.ok()) return std::nullopt;
  return day;
}

} // namespace

std::optional<std::chrono::year_month_day> daysEndDate(std::string_view daysEnd,
                                                       std::chrono::year_month_day today) {
  // Going through sys_days makes the day before roll over month and year ends: a today of
  // 2015-03-01 gives 2015-02-28.
  if (daysEnd == "yesterday")
    return std::chrono::year_month_day{std::chrono::sys_days{today} - std::chrono::days{1}};
  return parseDay(daysEnd);
}

bool matchesPattern(std::string_view pattern, std::string_view path, std::string_view target) {
  // A trailing "*" matches a prefix of the target only, query included: "/goform/storage*" matches
  // "/goform/storage?cmd=get". Without it, the pattern must equal either the full target or the
  // path without its query.
  if (pattern.ends_with('*')) return target.starts_with(pattern.substr(0, pattern.size() - 1));
  return pattern == target || pattern == path;
}

ParsedOptions parseOptions(const std::vector<std::string>& args) {
  ParsedOptions parsed;
  SimOptions& o = parsed.options;
  using Setter = std::function<bool(const std::string&)>;
  // Each setter keeps a reference to its field in o. The field's type picks the toNumber
  // instantiation, so "--port" parses an int and "--seed" parses the seed's own type.
  const auto number = [](auto& field) {
    return Setter([&field](const std::string& v) { return toNumber(v, field); });
  };
  // The field stays nullopt unless the option is given with a valid number. A failed parse leaves
  // it unchanged and ends parsing with an error.
  const auto optionalNumber = [](std::optional<std::uint64_t>& field) {
    return Setter([&field](const std::string& v) {
      std::uint64_t n = 0;
      if (!toNumber(v, n)) return false;
      field = n;
      return true;
    });
  };
  const auto text = [](std::string& field) {
    return Setter([&field](const std::string& v) {
      field = v;
      return true;
    });
  };
  // std::less<> allows heterogeneous lookup. Options missing from this map and from the flag
  // branches below are reported as unknown.
  const std::map<std::string, Setter, std::less<>> valued = {
      {"--card", text(o.cardDir)},
      {"--generate", number(o.generate)},
      {"--seed", number(o.seed)},
      {"--size", number(o.recordingSize)},
      {"--days-end",
       [&o](const std::string& v) {
         // The text is stored even when it is not valid, but returning false then ends parsing
         // with an error.
         o.daysEnd = v;
         return v == "yesterday" || parseDay(v).has_value();
       }},
      {"--user", text(o.user)},
      {"--password", text(o.password)},
      {"--port", number(o.port)},
      {"--status",
       [&o](const std::string& v) {
         PatternRule rule;
         int code = 0;
         // The code must parse in full and fall within 100..599, the range preRoute later feeds
         // back through std::stoi.
         if (!toRule(v, true, rule) || !toNumber(rule.value, code) || code < 100 || code > 599)
           return false;
         o.statusRules.push_back(rule);
         return true;
       }},
      {"--redirect",
       [&o](const std::string& v) {
         PatternRule rule;
         if (!toRule(v, false, rule)) return false;
         o.redirectRules.push_back(rule);
         return true;
       }},
      {"--no-answer",
       [&o](const std::string& v) {
         o.noAnswer.push_back(v);
         // An empty pattern is still appended, but returning false makes the whole parse fail.
         return !v.empty();
       }},
      {"--drop",
       [&o](const std::string& v) {
         o.dropRules.push_back(v);
         return !v.empty();
       }},
      {"--cut-after", optionalNumber(o.cutAfter)},
      {"--stall-after", optionalNumber(o.stallAfter)},
      {"--rate", number(o.rate)},
      {"--fault-path", text(o.faultPath)},
      {"--listing-lines",
       [&o](const std::string& v) {
         int n = 0;
         // A negative count is refused here, before it reaches the field.
         if (!toNumber(v, n) || n < 0) return false;
         o.listingLines = n;
         return true;
       }},
      {"--storage-page", text(o.storagePage)},
      {"--restart-down", number(o.restartDownSeconds)},
      {"--access-log", text(o.accessLogFile)},
      {"--tls-cert", text(o.tlsCert)},
      {"--tls-key", text(o.tlsKey)},
  };
  // A valued option consumes the argument after it by advancing i. A value that happens to look
  // like an option, such as "--card --port", is therefore taken as the value.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--no-snapshots") {
      o.snapshots = false;
    } else if (arg == "--fault-once") {
      o.faultOnce = true;
    } else if (arg == "--no-ranges") {
      o.noRanges = true;
    } else if (arg == "--chunked") {
      o.chunked = true;
    } else if (const auto it = valued.find(arg); it != valued.end()) {
      // The option was the last argument, so there is no value to read.
      if (i + 1 >= args.size()) {
        parsed.error = arg + " needs a value";
        return parsed;
      }
      if (!it->second(args[++i])) {
        parsed.error = "invalid value for " + arg + ": " + args[i];
        return parsed;
      }
    } else {
      parsed.error = "unknown option: " + arg;
      return parsed;
    }
  }
  // --help skips the checks below, so "--help" alone succeeds without --card.
  if (o.help) return parsed;
  // Only the first broken rule is reported. A certificate without a key, or a key without a
  // certificate, is refused.
  if (o.cardDir.empty())
    parsed.error = "--card DIR is required";
  else if (o.port < 0 || o.port > 65535)
    parsed.error = "--port must be 0..65535";
  else if (o.generate < 0 || o.restartDownSeconds < 0)
    parsed.error = "--generate and --restart-down must not be negative";
  else if (o.tlsCert.empty() != o.tlsKey.empty())
    parsed.error = "--tls-cert and --tls-key go together";
  return parsed;
}

// Describes each flag and valued option that parseOptions accepts, except --help itself; the names
// here must match the map keys and flag branches above.
std::string helpText() {
  return R"(videoserver-sim: a stand-in for the video server, on 127.0.0.1 only.

Usage: videoserver-sim --card DIR [options]

Prints the port it listens on as its first line, then serves until SIGTERM or SIGINT.
Every path asks for HTTP Basic authentication. Access log on standard error: one line for
each request once it is answered ("ADDR METHOD TARGET STATUS"; for a held request, once its
connection ends), or dropped ("ADDR METHOD TARGET closed without an answer").
  /goform/storage?cmd=get&file.count        the storage page, one line per file of DIR
  /goform/systeminfo?cmd=get                the box's settings, a long page of key=value lines
  /goform/maintenance?cmd=set&restart=yes   records a restart ("restart requested" in the log)
  /mnt/<path>                               the file DIR/<path>; a Range header
                                            "bytes=N-" or "bytes=N-M" gets that part (206)

Card:
  --card DIR            the card folder (created when missing)
  --generate N          first fill DIR with a generated card of N files, unless DIR holds files
  --seed S              seed of the generated card (default 1)
  --size BYTES          size of every generated recording (default: a few KB each; large
                        recordings are written sparse)
  --no-snapshots        generate recordings only
  --days-end DAY        the generated card's last day: yyyy-MM-dd, yyyy_MM_dd or yesterday
                        (default: the days start on 2015-04-14)
Server:
  --user U --password P the login (default admin / admin)
  --port P              the port (default 0: a free one)
  --access-log FILE     also append the access log to FILE; a request's own lines are written
                        before its answer goes out
  --tls-cert FILE --tls-key FILE
                        serve HTTPS instead of HTTP, on the same paths, with this certificate
                        and private key (PEM)

Faults (PATTERN: the request path, with or without its query, exactly; or a prefix of the
path and query when it ends in "*"; quote it in a shell):
  --status PATTERN=CODE     answer CODE (after the login check); repeatable
  --redirect PATTERN=URL    answer 302 with Location URL (PATTERN holds no "="); repeatable
  --no-answer PATTERN       read the request and never answer it: the connection stays open
                            until the client closes it or the server ends; repeatable
  --drop PATTERN            read the request, log it, then close the connection without
                            sending a byte; repeatable
  --listing-lines N         the storage page lists N generated files instead of DIR's
  --storage-page FILE       the storage page is FILE's bytes as they are (a broken or hostile
                            page for tests and benchmarks)
  --restart-down SECS       after a restart command, close the port for SECS seconds
                            (connections are refused), then listen again on the same port
  --no-ranges               ignore Range headers: every answer is the whole file (200)
  --chunked                 send the files and the pages (the error pages too) with
                            Transfer-Encoding: chunked and no Content-Length; a range is still
                            answered with 206 and Content-Range, its part chunked the same way
Body faults, for every request whose path begins with the fault path:
  --fault-path PREFIX       default "/mnt/"
  --cut-after N             send the full Content-Length, then N body bytes, then close
                            (with --chunked: N body bytes in chunks, then close without the
                            last, empty chunk)
  --stall-after N           send N body bytes, then nothing more; the connection stays open
                            until the client closes it or the server ends
  --rate BYTES_PER_SEC      throttle the body
  --fault-once              the cut and the stall strike only the first request for each
                            path; later requests for it are answered whole
)";
}

} // namespace sdcb::sim
