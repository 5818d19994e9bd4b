#pragma once
// The download ledger: an SQLite file in the download folder that remembers which card entry of
// which server was fetched into which local file, with its length and SHA-256, and the last
// failure of an entry that failed. "Already there" is decided by this identity, never by a name.
#include "core/ledger/entry_states.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace sdcb {

// The ledger's file name inside the download folder; hidden, so that it stays out of the way.
inline constexpr std::string_view kLedgerFileName = ".sdcardbrowser-ledger.sqlite";

// One file fetched into the folder.
struct FileRow {
  std::string server;    // scheme://host:port as the user typed it, never with a login
  std::string entry;     // the card path as listed, byte for byte
  std::string localName; // the file's name in the folder, UTF-8
  std::uint64_t length = 0;
  std::string validator;      // the server's ETag or Last-Modified; empty when it sent neither
  std::string sha256;         // of the bytes written, 64 lower-case hex digits
  std::int64_t fetchedAt = 0; // unix seconds, UTC

  bool operator==(const FileRow&) const = default;
};

// The last failure of an entry that has not been fetched since.
struct FailureRow {
  std::string server;
  std::string entry;
  std::string reason;
  std::int64_t lastAt = 0; // unix seconds, UTC
  int count = 0;

  bool operator==(const FailureRow&) const = default;
};

class Ledger;

// The outcome of opening a folder's ledger: the ledger, or an error text. When the file there
// could not be used it is kept under another name and `notice` is one line for the user.
struct LedgerOpen {
  std::unique_ptr<Ledger> ledger;
  std::string error;
  std::string notice;
  std::filesystem::path movedAside; // where the unusable file went; empty when none was moved
};

// One connection to the folder's ledger, for one thread at a time; other runs into the same
// folder may hold their own.
class Ledger {
public:
  // Schema version kept in PRAGMA user_version; a file of a newer version is moved aside.
  static constexpr int kSchemaVersion = 1;

  // Opens or creates the ledger of the folder. A read-only or missing folder gives an error and
  // creates nothing. A file that is not SQLite, fails its quick check, is of a newer version,
  // holds someone else's tables or cannot be read is renamed to "<name>.corrupt-<yyyyMMdd-HHmmss>"
  // (UTC; with its -wal and -shm), never deleted, and a fresh ledger starts.
  static LedgerOpen
  open(const std::filesystem::path& folder,
       std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

  ~Ledger();
  Ledger(const Ledger&) = delete;
  Ledger& operator=(const Ledger&) = delete;

  const std::filesystem::path& path() const { return m_path; }

  // Inserts or replaces the entry's row and clears its failure, in one transaction. A row that
  // claims a local name held by another entry replaces that entry's row: the file now holds
  // these bytes. False on a malformed row or a failed write (see lastError).
  bool record(const FileRow& row);
  // Counts one more failure of the entry and keeps the latest reason and time.
  bool recordFailure(std::string_view server, std::string_view entry, std::string_view reason,
                     std::int64_t when);

  std::optional<FileRow> find(std::string_view server, std::string_view entry) const;
  // The entry, of any server, that owns the local name in this folder. Names compare byte for
  // byte, as on Linux; foldCase compares them without case (ASCII letters only, as SQLite's
  // NOCASE does), for folders on a file system that ignores case.
  std::optional<FileRow> findByLocalName(std::string_view localName, bool foldCase = false) const;
  std::optional<FailureRow> failure(std::string_view server, std::string_view entry) const;
  std::vector<FileRow> all() const;

  // Every row and failure of the server, by entry, read in one snapshot; a fetched entry counts
  // as Fetched even when a later try failed, since its file is still in the folder.
  EntryStates states(std::string_view server) const;

  // Many rows in one transaction (an import, a benchmark); all or none. The source fills the next
  // row and returns false after the last, so that a million rows need not sit in memory at once.
  using RowSource = std::function<bool(FileRow& row)>;
  bool recordAll(const RowSource& next);
  bool recordAll(const std::vector<FileRow>& rows);

  // What the last failed call met, for the log; empty after a success.
  const std::string& lastError() const { return m_lastError; }

private:
  Ledger(sqlite3* db, std::filesystem::path path);
  bool writeRows(const RowSource& next);

  struct Closer {
    void operator()(sqlite3* db) const;
  };
  std::unique_ptr<sqlite3, Closer> m_db;
  std::filesystem::path m_path;
  std::string m_lastError;
};

} // namespace sdcb
