#pragma once
// The manifest of a run: one CSV line per selected entry, for a spreadsheet or a report. The
// entries come from the server, so every field is quoted where needed and defused where a
// spreadsheet would take it for a formula.
#include "core/listing/listing_parser.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sdcb {

enum class ManifestState { Fetched, AlreadyThere, Failed, New };

struct ManifestRow {
  std::string entry;                             // the card entry as listed
  std::string localFile = {};                    // the file's name in the folder, or empty
  std::optional<long long> bytes = std::nullopt; // its length, when there is a file
  std::string sha256 = {};                       // its digest in hex, or empty
  ManifestState state = ManifestState::New;
};

// "fetched", "already there", "failed" or "new".
std::string_view manifestStateText(ManifestState state);

// The camera of an entry as --cameras counts it (0..3): a recording's folder digit after its
// day ("/mnt/sd/2026_12_10/2/..."), a snapshot's channel after "chn" less one (chn1 is camera
// 0). nullopt for an entry of another shape.
std::optional<int> entryCamera(std::string_view entry, ListingMode mode);

// One CSV field: quoted, with its quotes doubled, when it holds a comma, a quote, a CR or an LF
// (RFC 4180); with an apostrophe put before it when it starts with =, +, -, @, a tab or a CR,
// which a spreadsheet would otherwise run as a formula.
std::string csvField(std::string_view text);

// The whole manifest: the header line
// entry,camera,date,time,local_file,bytes,sha256,state
// then one line per row, every line ending in CR LF. Date (yyyy-MM-dd) and time (HH:MM:SS) are
// those in the entry's name, empty where it has none.
std::string manifestCsv(const std::vector<ManifestRow>& rows, ListingMode mode);

} // namespace sdcb
