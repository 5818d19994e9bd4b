#include "core/ledger/ledger.h"

#include "core/settings/file_io.h"

#include <sqlite3.h>

#include <cstdio>
#include <system_error>
#include <thread>
#include <utility>

namespace sdcb {
namespace {

namespace fs = std::filesystem;

// A writer waiting for another copy of the program gives up after this long instead of hanging.
constexpr int kBusyTimeoutMs = 5000;

// Entries are bound as BLOBs everywhere: SQLite never finds a BLOB equal to TEXT, so one kind
// of binding keeps lookups and the unique key agreeing on what "the same entry" is.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS files(
  server TEXT NOT NULL,
  entry BLOB NOT NULL,
  local_name TEXT NOT NULL UNIQUE,
  length INTEGER NOT NULL,
  validator TEXT NOT NULL,
  sha256 TEXT NOT NULL,
  fetched_at INTEGER NOT NULL,
  PRIMARY KEY(server, entry)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS failures(
  server TEXT NOT NULL,
  entry BLOB NOT NULL,
  reason TEXT NOT NULL,
  last_at INTEGER NOT NULL,
  count INTEGER NOT NULL,
  PRIMARY KEY(server, entry)
) WITHOUT ROWID;
)sql";

constexpr const char* kRowColumns =
    "server, entry, local_name, length, validator, sha256, fetched_at";

std::string utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return {reinterpret_cast<const char*>(text.data()), text.size()};
}

// A prepared statement that finalizes itself.
class Statement {
public:
  Statement(sqlite3* db, const char* sql) {
    m_prepared = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr);
    m_status = m_prepared;
  }
  ~Statement() { sqlite3_finalize(m_stmt); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return m_prepared == SQLITE_OK; }
  int status() const { return m_status; }
  sqlite3_stmt* get() const { return m_stmt; }

  void text(int index, std::string_view value) {
    sqlite3_bind_text(m_stmt, index, value.data(), static_cast<int>(value.size()),
                      SQLITE_TRANSIENT);
  }
  void blob(int index, std::string_view value) {
    // A zero-length blob still binds as a BLOB, never as NULL.
    sqlite3_bind_blob(m_stmt, index, value.empty() ? "" : value.data(),
                      static_cast<int>(value.size()), SQLITE_TRANSIENT);
  }
  void integer(int index, std::int64_t value) { sqlite3_bind_int64(m_stmt, index, value); }

  int step() { return m_status = sqlite3_step(m_stmt); }
  void reset() {
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
  }

  std::string columnText(int index) const { return std::string(columnView(index)); }
  // Valid until the next step.
  std::string_view columnView(int index) const {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(m_stmt, index));
    const int size = sqlite3_column_bytes(m_stmt, index);
    return bytes ? std::string_view(bytes, static_cast<std::size_t>(size)) : std::string_view();
  }
  std::int64_t columnInteger(int index) const { return sqlite3_column_int64(m_stmt, index); }

private:
  sqlite3_stmt* m_stmt = nullptr;
  int m_prepared = SQLITE_OK;
  int m_status = SQLITE_OK; // of the last step
};

FileRow readRow(const Statement& statement) {
  FileRow row;
  row.server = statement.columnText(0);
  row.entry = statement.columnText(1);
  row.localName = statement.columnText(2);
  row.length = static_cast<std::uint64_t>(statement.columnInteger(3));
  row.validator = statement.columnText(4);
  row.sha256 = statement.columnText(5);
  row.fetchedAt = statement.columnInteger(6);
  return row;
}

bool isSha256Hex(std::string_view text) {
  if (text.size() != 64) return false;
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// A name of a file in the folder itself: a row never points into another folder, also once the
// folder is read on Windows, where a backslash separates too.
bool isPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

bool execute(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// One integer from a query; nullopt when the query fails.
std::optional<std::int64_t> queryInteger(sqlite3* db, const char* sql, int* status = nullptr) {
  Statement statement(db, sql);
  const int result = statement.ok() ? statement.step() : statement.status();
  if (status) *status = result;
  if (result != SQLITE_ROW) return std::nullopt;
  return statement.columnInteger(0);
}

// Another program holding the file, or a full disk, is no sign of a bad ledger: moving the file
// aside then would throw good history away.
bool isTransient(int status) {
  switch (status & 0xff) {
  case SQLITE_BUSY:
  case SQLITE_LOCKED:
  case SQLITE_NOMEM:
  case SQLITE_FULL:
  case SQLITE_INTERRUPT:
    return true;
  default:
    return false;
  }
}

std::string stampOf(std::chrono::system_clock::time_point now) {
  using namespace std::chrono;
  const auto seconds = floor<std::chrono::seconds>(now);
  const auto day = floor<days>(seconds);
  const year_month_day date(day);
  const hh_mm_ss time(seconds - day);
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02u%02u-%02d%02d%02d", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

// Renames the unusable file, and its -wal and -shm with it: a stale WAL left beside a fresh
// ledger would be replayed into it. Returns the new name of the main file; empty when it was gone
// already, or on failure with error set.
fs::path moveAside(const fs::path& file, std::chrono::system_clock::time_point now,
                   std::string& error) {
  const std::string base = file.filename().string() + ".corrupt-" + stampOf(now);
  fs::path target = file.parent_path() / base;
  std::error_code ec;
  for (int n = 2; fs::exists(fs::symlink_status(target, ec)) && n < 1000; ++n)
    target = file.parent_path() / (base + "-" + std::to_string(n));
  fs::rename(file, target, ec);
  if (ec == std::errc::no_such_file_or_directory) return {}; // another copy moved it first
  if (ec) {
    error = "cannot move the unusable ledger " + utf8(file) + " aside: " + ec.message();
    return {};
  }
  for (const char* suffix : {"-wal", "-shm"}) {
    fs::path companion = file;
    companion += suffix;
    fs::path companionTarget = target;
    companionTarget += suffix;
    if (!fs::exists(fs::symlink_status(companion, ec))) continue;
    fs::rename(companion, companionTarget, ec);
    if (ec) {
      error = "cannot move the unusable ledger's " + utf8(companion.filename()) +
              " aside: " + ec.message();
      return {};
    }
  }
  return target;
}

struct Attempt {
  sqlite3* db = nullptr;
  std::string why; // why the file is unusable, when it is
  bool transient = false;
};

// Opens the file and makes it a ledger of the current schema; on failure the connection is
// closed and `why` says what was wrong with the file.
Attempt tryOpen(const fs::path& file) {
  Attempt attempt;
  sqlite3* db = nullptr;
  int status =
      sqlite3_open_v2(utf8(file).c_str(), &db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  const auto fail = [&](std::string why, int code) {
    attempt.why = std::move(why);
    attempt.transient = isTransient(code);
    sqlite3_close_v2(db);
    return attempt;
  };
  if (status != SQLITE_OK) return fail(db ? sqlite3_errmsg(db) : "cannot open", status);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  sqlite3_extended_result_codes(db, 1);
  // The file lies in a folder anyone may have written to: its schema runs no functions with side
  // effects, and SQL cannot be used to corrupt it on purpose.
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);

  // The checks read one snapshot: another copy of the program creating the tables meanwhile
  // must not make a new ledger look like someone else's file.
  if (!execute(db, "BEGIN")) return fail(sqlite3_errmsg(db), sqlite3_extended_errcode(db));
  {
    Statement check(db, "PRAGMA quick_check");
    status = check.ok() ? check.step() : check.status();
    if (status != SQLITE_ROW) return fail(sqlite3_errmsg(db), status);
    const std::string verdict = check.columnText(0);
    if (verdict != "ok")
      return fail("damaged: " + verdict.substr(0, verdict.find('\n')), SQLITE_CORRUPT);
  }
  const auto version = queryInteger(db, "PRAGMA user_version", &status);
  if (!version) return fail(sqlite3_errmsg(db), status);
  if (*version > Ledger::kSchemaVersion)
    return fail("made by a newer version of the program", SQLITE_ERROR);
  if (*version == 0) {
    // Version 0 is a new, empty file; one with tables in it belongs to someone else.
    const auto objects = queryInteger(db, "SELECT count(*) FROM sqlite_schema", &status);
    if (!objects) return fail(sqlite3_errmsg(db), status);
    if (*objects != 0) return fail("not a download ledger", SQLITE_ERROR);
  } else {
    // Triggers or views were never ours: they would run on our writes.
    const auto foreign = queryInteger(
        db, "SELECT count(*) FROM sqlite_schema WHERE type IN ('trigger', 'view')", &status);
    if (!foreign) return fail(sqlite3_errmsg(db), status);
    if (*foreign != 0) return fail("not a download ledger", SQLITE_ERROR);
  }
  if (!execute(db, "COMMIT")) return fail(sqlite3_errmsg(db), sqlite3_extended_errcode(db));

  // Switching a new file to WAL needs it to ourselves, and SQLite answers "busy" at once instead
  // of waiting, so another copy opening the same new ledger is waited for here.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  for (;;) {
    Statement mode(db, "PRAGMA journal_mode=WAL");
    status = mode.ok() ? mode.step() : mode.status();
    if (status == SQLITE_ROW && mode.columnText(0) == "wal") break;
    if (status == SQLITE_ROW) return fail("cannot use a write-ahead log", SQLITE_CANTOPEN);
    if ((status & 0xff) != SQLITE_BUSY || std::chrono::steady_clock::now() > deadline)
      return fail(sqlite3_errmsg(db), status);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // FULL: each record() is one file fetched, so one more fsync per file costs nothing next to
  // the file, and a power cut right after a file's rename does not forget its row (a forgotten
  // row would make the file a stranger and the next run fetch a second copy).
  if (!execute(db, "PRAGMA synchronous=FULL")) return fail(sqlite3_errmsg(db), SQLITE_ERROR);

  if (*version < Ledger::kSchemaVersion) {
    const std::string create = std::string("BEGIN IMMEDIATE;") + kSchema +
                               "PRAGMA user_version=" + std::to_string(Ledger::kSchemaVersion) +
                               ";COMMIT;";
    if (!execute(db, create.c_str())) {
      const int code = sqlite3_extended_errcode(db);
      std::string why = sqlite3_errmsg(db);
      execute(db, "ROLLBACK");
      return fail(std::move(why), code);
    }
  }
  attempt.db = db;
  return attempt;
}

} // namespace

void Ledger::Closer::operator()(sqlite3* db) const {
  sqlite3_close_v2(db);
}

Ledger::Ledger(sqlite3* db, fs::path path) : m_db(db), m_path(std::move(path)) {}

Ledger::~Ledger() = default;

LedgerOpen Ledger::open(const fs::path& folder, std::chrono::system_clock::time_point now) {
  LedgerOpen result;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    result.error = "cannot open the download ledger: " + utf8(folder) + " is not a folder";
    return result;
  }
  // WAL needs its -wal and -shm files beside the ledger, so even an existing ledger cannot be
  // used in a folder we may not write; and nothing is to be left behind there.
  if (!folderIsWritable(folder)) {
    result.error = "cannot open the download ledger: the folder " + utf8(folder) + " is read-only";
    return result;
  }
  const fs::path file = folder / kLedgerFileName;
  Attempt attempt = tryOpen(file);
  if (!attempt.db) {
    if (attempt.transient) {
      result.error = "cannot open the download ledger " + utf8(file) + ": " + attempt.why;
      return result;
    }
    result.movedAside = moveAside(file, now, result.error);
    if (!result.error.empty()) return result;
    // When another copy of the program moved it first, that copy tells the user.
    if (!result.movedAside.empty())
      result.notice = "The download ledger could not be used (" + attempt.why +
                      "); it was kept as " + utf8(result.movedAside.filename()) +
                      " and a new one was started.";
    attempt = tryOpen(file);
    if (!attempt.db) {
      result.error = "cannot create the download ledger " + utf8(file) + ": " + attempt.why;
      return result;
    }
  }
  result.ledger.reset(new Ledger(attempt.db, file));
  return result;
}

bool Ledger::record(const FileRow& row) {
  bool given = false;
  return writeRows([&](FileRow& next) {
    if (given) return false;
    next = row;
    return given = true;
  });
}

bool Ledger::recordAll(const std::vector<FileRow>& rows) {
  std::size_t index = 0;
  return writeRows([&](FileRow& next) {
    if (index == rows.size()) return false;
    next = rows[index++];
    return true;
  });
}

bool Ledger::recordAll(const RowSource& next) {
  return writeRows(next);
}

bool Ledger::writeRows(const RowSource& next) {
  sqlite3* db = m_db.get();
  if (!execute(db, "BEGIN IMMEDIATE")) {
    m_lastError = sqlite3_errmsg(db);
    return false;
  }
  // REPLACE also drops the row of another entry that held this local name.
  Statement insert(db, "INSERT OR REPLACE INTO files(server, entry, local_name, length, validator, "
                       "sha256, fetched_at) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  Statement clear(db, "DELETE FROM failures WHERE server = ?1 AND entry = ?2");
  std::string error = insert.ok() && clear.ok() ? "" : sqlite3_errmsg(db);
  FileRow row;
  while (error.empty() && next(row)) {
    if (row.server.empty() || row.entry.empty() || !isPlainFileName(row.localName) ||
        !isSha256Hex(row.sha256) || row.length > static_cast<std::uint64_t>(INT64_MAX)) {
      error = "a ledger row needs a server, an entry, a file name in the folder and a SHA-256";
      break;
    }
    insert.text(1, row.server);
    insert.blob(2, row.entry);
    insert.text(3, row.localName);
    insert.integer(4, static_cast<std::int64_t>(row.length));
    insert.text(5, row.validator);
    insert.text(6, row.sha256);
    insert.integer(7, row.fetchedAt);
    clear.text(1, row.server);
    clear.blob(2, row.entry);
    if (insert.step() != SQLITE_DONE || clear.step() != SQLITE_DONE) error = sqlite3_errmsg(db);
    insert.reset();
    clear.reset();
  }
  if (error.empty() && execute(db, "COMMIT")) {
    m_lastError.clear();
    return true;
  }
  m_lastError = error.empty() ? sqlite3_errmsg(db) : error;
  execute(db, "ROLLBACK");
  return false;
}

bool Ledger::recordFailure(std::string_view server, std::string_view entry, std::string_view reason,
                           std::int64_t when) {
  sqlite3* db = m_db.get();
  // One statement is its own transaction.
  Statement upsert(db, "INSERT INTO failures(server, entry, reason, last_at, count) "
                       "VALUES(?1, ?2, ?3, ?4, 1) ON CONFLICT(server, entry) DO UPDATE SET "
                       "reason = excluded.reason, last_at = excluded.last_at, count = count + 1");
  if (upsert.ok()) {
    upsert.text(1, server);
    upsert.blob(2, entry);
    upsert.text(3, reason);
    upsert.integer(4, when);
    if (upsert.step() == SQLITE_DONE) {
      m_lastError.clear();
      return true;
    }
  }
  m_lastError = sqlite3_errmsg(db);
  return false;
}

std::optional<FileRow> Ledger::find(std::string_view server, std::string_view entry) const {
  Statement query(m_db.get(), (std::string("SELECT ") + kRowColumns +
                               " FROM files WHERE server = ?1 AND entry = ?2")
                                  .c_str());
  if (!query.ok()) return std::nullopt;
  query.text(1, server);
  query.blob(2, entry);
  if (query.step() != SQLITE_ROW) return std::nullopt;
  return readRow(query);
}

std::optional<FileRow> Ledger::findByLocalName(std::string_view localName, bool foldCase) const {
  const std::string sql = std::string("SELECT ") + kRowColumns +
                          " FROM files WHERE local_name = ?1" +
                          (foldCase ? " COLLATE NOCASE ORDER BY local_name = ?1 DESC" : "");
  Statement query(m_db.get(), sql.c_str());
  if (!query.ok()) return std::nullopt;
  query.text(1, localName);
  if (query.step() != SQLITE_ROW) return std::nullopt;
  return readRow(query);
}

std::optional<FailureRow> Ledger::failure(std::string_view server, std::string_view entry) const {
  Statement query(m_db.get(), "SELECT server, entry, reason, last_at, count FROM failures "
                              "WHERE server = ?1 AND entry = ?2");
  if (!query.ok()) return std::nullopt;
  query.text(1, server);
  query.blob(2, entry);
  if (query.step() != SQLITE_ROW) return std::nullopt;
  return FailureRow{query.columnText(0), query.columnText(1), query.columnText(2),
                    query.columnInteger(3), static_cast<int>(query.columnInteger(4))};
}

std::vector<FileRow> Ledger::all() const {
  std::vector<FileRow> rows;
  Statement query(
      m_db.get(),
      (std::string("SELECT ") + kRowColumns + " FROM files ORDER BY server, entry").c_str());
  while (query.ok() && query.step() == SQLITE_ROW)
    rows.push_back(readRow(query));
  return rows;
}

EntryStates Ledger::states(std::string_view server) const {
  sqlite3* db = m_db.get();
  EntryStates result;
  // One read transaction, so that the rows and failures agree with each other.
  execute(db, "BEGIN");
  // Rows are unique by entry: appended as they come, indexed once at the end.
  Statement rows(db, "SELECT entry, local_name, length FROM files WHERE server = ?1");
  rows.text(1, server);
  while (rows.ok() && rows.step() == SQLITE_ROW)
    result.addNew(rows.columnView(0), EntryState::Kind::Fetched, rows.columnView(1),
                  static_cast<std::uint64_t>(rows.columnInteger(2)), {}, 0);
  result.index();
  // A fetched entry stays Fetched when a later try failed: its file is still in the folder.
  Statement failures(db, "SELECT entry, reason, count FROM failures WHERE server = ?1");
  failures.text(1, server);
  while (failures.ok() && failures.step() == SQLITE_ROW)
    result.add(failures.columnView(0), EntryState::Kind::Failed, {}, 0, failures.columnView(1),
               static_cast<int>(failures.columnInteger(2)));
  execute(db, "COMMIT");
  return result;
}

} // namespace sdcb
