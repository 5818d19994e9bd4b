#pragma once
// Whether a listed entry is already in the download folder, decided by identity: what the ledger
// of the folder recorded for the entry, not a file that merely has the entry's name. Card names
// repeat across cameras and days, so a name alone proves nothing.
#include <optional>
#include <string>
#include <string_view>

namespace sdcb {

// What the folder holds under one name. A link or a folder is never a download of ours.
enum class FileKind { None, Regular, Other };

struct FileFacts {
  FileKind kind = FileKind::None;
  long long length = 0; // bytes; meaningful for a regular file only
};

// The ledger's row for an entry fetched into this folder from this server.
struct LedgerRecord {
  std::string localName = {};
  long long length = 0;
};

struct AlreadyThereFacts {
  // The ledger's row for the entry (this server, this folder), and what its local name holds now.
  std::optional<LedgerRecord> recorded = std::nullopt;
  FileFacts recordedFile = {};
  // The name the entry would be saved under (its target name), what the folder holds under it,
  // and whether the ledger gives that name to another entry (one of another server included:
  // the same path on another box is another recording).
  std::string candidate = {};
  FileFacts candidateFile = {};
  bool candidateOwnedByOther = false;
  // Another listed entry has the same target name (a twin from another camera or day).
  bool candidateSharedByTwin = false;
  // The length the server announces; nullopt while not asked or not announced.
  std::optional<long long> announcedLength = std::nullopt;
};

enum class AlreadyThereAction {
  AlreadyThere,  // nothing to fetch: name holds the entry's file
  Refetch,       // fetch again under name, the entry's own in the ledger, as it is
  Fetch,         // fetch under name
  FetchNumbered, // fetch under a numbered form of name
};
// Fetch and FetchNumbered take their name from the copy's NameReservations, so that twins fetched
// at once never share one. For it to number past every name in use, the names of the folder's
// files and all the ledger's local names are reserved before the copy starts; so Refetch uses
// its name directly.

struct AlreadyThereDecision {
  AlreadyThereAction action = AlreadyThereAction::Fetch;
  std::string name = {};
  bool operator==(const AlreadyThereDecision&) const = default;
};

// The rules, in order:
// - The ledger holds the entry and its file is a regular file of the recorded length: already
//   there. Its file missing: fetched again under the recorded name (Refetch). Its file changed
//   (another length, no longer a regular file): left alone, the entry fetched under a numbered
//   name.
// - The candidate name belongs to another entry in the ledger: never taken, never replaced.
// - No file under the candidate: fetched under it.
// - A file the ledger does not know is adopted only when no twin shares the name and its length
//   is the announced one; otherwise it stays as it is and the entry gets a numbered name.
AlreadyThereDecision decideAlreadyThere(const AlreadyThereFacts& facts);

// Whether the decision would change with the announced length: a caller that has not asked the
// server yet asks before it decides. Without a length no file is ever adopted.
bool decisionNeedsLength(const AlreadyThereFacts& facts);

} // namespace sdcb
