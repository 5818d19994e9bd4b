/*
 * Renders a run's rows as CSV text. manifestCsv derives the camera, date and time from each
 * entry's name with entryCamera, dateField and timeField, adds the row's own file, length, digest
 * and state, and passes every field through csvField before joining the fields with commas and
 * ending each line in CR LF. A value that cannot be derived comes out as an empty field rather
 * than failing the row.
 */
#include "core/cli/manifest.h"

#include "core/selection/date_range.h"
#include "core/selection/time_range.h"
#include "core/settings/date_text.h"

#include <cstdio>

namespace sdcb {
namespace {

using namespace std::chrono;

constexpr std::string_view kCardRoot = "/mnt/sd/";
constexpr std::string_view kChannel = "chn";

// Gives the digit's offset from low, so '3' with low '1' gives 2; nullopt past the end or outside
// low..high.
std::optional<int> digitAt(std::string_view text, std::size_t at, char low, char high) {
  if (at >= text.size() || text[at] < low || text[at] > high) return std::nullopt;
  return text[at] - low;
}

// The entry's date text is parsed and formatted again, so the separator can be replaced by '-';
// text that is no real date gives an empty field.
std::string dateField(std::string_view entry, ListingMode mode) {
  const auto text = entryDate(entry, mode);
  const auto date = text ? parseDateText(*text) : std::nullopt;
  if (!date) return {};
  std::string field = formatDateText(*date);
  for (char& c : field)
    if (c == kDateSeparator) c = '-';
  return field;
}

// 52215 seconds, for example, gives 14, 870 % 60 = 30 and 15: "14:30:15".
std::string timeField(std::string_view entry, ListingMode mode) {
  const auto time = entryTime(entry, mode);
  if (!time) return {};
  // entryTime gives less than a day, so each part has two digits.
  const int total = int(time->count());
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", total / 3600 % 24, total / 60 % 60,
                total % 60);
  return text;
}

} // namespace

std::string_view manifestStateText(ManifestState state) {
  switch (state) {
  case ManifestState::Fetched:
    return "fetched";
  case ManifestState::AlreadyThere:
    return "already there";
  case ManifestState::Failed:
    return "failed";
  case ManifestState::New:
    return "new";
  }
  // Reached only for a value outside the enumerators.
  return "new";
}

std::optional<int> entryCamera(std::string_view entry, ListingMode mode) {
  const std::size_t root = entry.find(kCardRoot);
  if (root == std::string_view::npos) return std::nullopt;
  if (mode == ListingMode::Avi) {
    // The day's folder, then the camera's: "/mnt/sd/2026_12_10/2/".
    const std::size_t at = root + kCardRoot.size() + 11;
    if (!entryDate(entry, mode) || entry.size() <= at + 1 || entry[at - 1] != '/' ||
        entry[at + 1] != '/')
      return std::nullopt;
    return digitAt(entry, at, '0', '3');
  }
  // The first "chn" after the card root is used; chn1..chn4 map to 0..3.
  const std::size_t channel = entry.find(kChannel, root);
  if (channel == std::string_view::npos) return std::nullopt;
  return digitAt(entry, channel + kChannel.size(), '1', '4');
}

std::string csvField(std::string_view text) {
  std::string field;
  // The apostrophe comes before the quoting test, so "-5" becomes "'-5", and a field starting with
  // CR gets both the apostrophe and the quotes.
  if (!text.empty() && (text.front() == '=' || text.front() == '+' || text.front() == '-' ||
                        text.front() == '@' || text.front() == '\t' || text.front() == '\r'))
    field = "'";
  field += text;
  if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string quoted = "\"";
  for (const char c : field) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

std::string manifestCsv(const std::vector<ManifestRow>& rows, ListingMode mode) {
  std::string csv = "entry,camera,date,time,local_file,bytes,sha256,state\r\n";
  for (const ManifestRow& row : rows) {
    const auto camera = entryCamera(row.entry, mode);
    const std::string fields[] = {
        row.entry,
        camera ? std::to_string(*camera) : std::string(),
        dateField(row.entry, mode),
        timeField(row.entry, mode),
        row.localFile,
        row.bytes ? std::to_string(*row.bytes) : std::string(),
        row.sha256,
        std::string(manifestStateText(row.state)),
    };
    // Commas go between the fields only, none after the last.
    bool first = true;
    for (const std::string& field : fields) {
      if (!first) csv += ',';
      first = false;
      csv += csvField(field);
    }
    csv += "\r\n";
  }
  return csv;
}

} // namespace sdcb
