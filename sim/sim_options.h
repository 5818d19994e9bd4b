#pragma once
// Command line of videoserver-sim.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sdcb::sim {

// A request pattern: an exact request path (with or without its query), or a prefix of the
// request path and query when it ends in "*".
bool matchesPattern(std::string_view pattern, std::string_view path, std::string_view target);

struct PatternRule {
  std::string pattern;
  std::string value; // a status code, or a redirect's target
};

struct SimOptions {
  std::string cardDir;
  int generate = 0;
  std::uint32_t seed = 1;
  std::uint64_t recordingSize = 0;
  bool snapshots = true;
  // The generated card's last day as given: a date (yyyy-MM-dd or yyyy_MM_dd) or "yesterday";
  // empty: the fixed days of 2015.
  std::string daysEnd;
  std::string user = "admin";
  std::string password = "admin";
  int port = 0;

  std::vector<PatternRule> statusRules;
  std::vector<PatternRule> redirectRules;
  std::vector<std::string> noAnswer;
  // Requests read, logged and then dropped: the connection closes without a byte of answer.
  std::vector<std::string> dropRules;
  std::optional<std::uint64_t> cutAfter;
  std::optional<std::uint64_t> stallAfter;
  std::uint64_t rate = 0; // bytes per second; 0 = unthrottled
  // The cut and the stall strike only the first request for each path.
  bool faultOnce = false;
  // A Range header is ignored: every answer is the whole file.
  bool noRanges = false;
  std::string faultPath = "/mnt/";
  // Files and pages go out chunked, without a Content-Length.
  bool chunked = false;
  std::optional<int> listingLines;
  std::string storagePage; // a file whose bytes are the storage page, as they are
  int restartDownSeconds = 0;
  std::string accessLogFile; // also append the access log there; empty: standard error only
  // HTTPS with this certificate and key (PEM files); both empty: plain HTTP.
  std::string tlsCert;
  std::string tlsKey;

  bool help = false;
};

struct ParsedOptions {
  SimOptions options;
  std::string error; // empty when the command line is valid
};

ParsedOptions parseOptions(const std::vector<std::string>& args);

// The last day that daysEnd names, with today as the local date; nullopt for an empty text.
std::optional<std::chrono::year_month_day> daysEndDate(std::string_view daysEnd,
                                                       std::chrono::year_month_day today);

std::string helpText();

} // namespace sdcb::sim
