/*
 * Tests the Ledger, a SQLite file in a folder that maps each server and entry to the local file
 * fetched for it, and counts failed fetches of entries not yet fetched. Each test gets a new
 * temporary folder from TempFolder, and openLedger fails the test on any error or notice. The row
 * and failure tests check lookups, replacement, refusal of malformed rows and the per-server
 * states table. The crash tests use forked children that exit without closing anything, to check
 * the write-ahead log, uncommitted writes and several openers at once. The opening cases prepare
 * the folder in one way each and check that open keeps the file, moves it aside under a
 * timestamped name, or refuses.
 */
#include "core/ledger/ledger.h"
#include "support/files.h"
#include "support/named_cases.h"
#include "support/permission_bits.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sdcb {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using namespace std::chrono;

// Two distinct server keys: rows and failures are kept per server, so the same entry under each is
// a separate record.
const std::string kServer = "http://192.168.1.20:80";
const std::string kOtherServer = "https://cam.example:8443";

// Sixty-four copies of one lowercase hex digit, the form record accepts as a SHA-256; 'a' and 'b'
// give two distinct valid digests.
std::string shaOf(char digit) {
  return std::string(64, digit);
}

// A valid row with a fixed length, tag, digest and time; tests then change one field to make it
// distinct or malformed.
FileRow rowFor(std::string entry, std::string localName, std::string server = kServer) {
  return FileRow{std::move(server), std::move(entry), std::move(localName), 1234, "\"5f3a-1b\"",
                 shaOf('a'),        1781000000};
}

class TempFolder : public testing::Test {
protected:
  void SetUp() override {
    // pattern.data() gives mkdtemp a writable buffer, and mkdtemp replaces the XXXXXX in it with
    // the unique name of the folder it creates.
    std::string pattern = (fs::temp_directory_path() / "ledger_test.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_folder = pattern;
  }
  // Owner bits are added back first because some cases strip every bit from the ledger file or
  // make the folder read-only, and remove_all could not delete those entries otherwise.
  void TearDown() override {
    for (const auto& item : fs::recursive_directory_iterator(m_folder))
      fs::permissions(item.path(), fs::perms::owner_all, fs::perm_options::add);
    fs::permissions(m_folder, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(m_folder);
  }

  // Only the folder's direct children are listed; used to check that a refused open creates
  // nothing.
  std::set<std::string> names() const {
    std::set<std::string> result;
    for (const auto& item : fs::directory_iterator(m_folder))
      result.insert(item.path().filename().string());
    return result;
  }
  fs::path ledgerFile() const { return m_folder / kLedgerFileName; }

  // A notice means open found a file to move aside; callers expect an empty folder or a ledger
  // they wrote, so both an error and a notice fail the test, and a failed open returns a null
  // pointer.
  std::unique_ptr<Ledger> openLedger() {
    LedgerOpen opened = Ledger::open(m_folder);
    EXPECT_TRUE(opened.ledger) << opened.error;
    EXPECT_EQ(opened.notice, "");
    return std::move(opened.ledger);
  }

  fs::path m_folder;
};

using LedgerRows = TempFolder;

// The first ledger is a temporary destroyed at the end of the statement, so the second openLedger
// must read the row back from the file.
TEST_F(LedgerRows, ARecordedRowIsFoundByEntryAndByLocalNameAfterReopening) {
  const FileRow row = rowFor("/mnt/sd/2026_12_10/1/C1_2026_12_10_143000.avi", "rec_0001 (2).avi");
  ASSERT_TRUE(openLedger()->record(row));
  auto ledger = openLedger();
  EXPECT_EQ(ledger->find(kServer, row.entry), row);
  EXPECT_EQ(ledger->findByLocalName(row.localName), row);
  EXPECT_EQ(ledger->all(), std::vector<FileRow>{row});
}

// Entries compare as exact bytes per server: a case change, a trailing space, a dropped leading
// slash and the empty string all miss, and a byte that is not UTF-8 is stored and found unchanged.
TEST_F(LedgerRows, AnEntryIsItsServerAndItsExactBytes) {
  auto ledger = openLedger();
  const std::string entry = "/mnt/sd/2026_12_10/0/rec_0001.avi";
  const std::string latin1 = "/mnt/sd/snapshort/chn1_caf\xe9.jpg"; // not UTF-8
  ASSERT_TRUE(ledger->record(rowFor(entry, "rec_0001.avi")));
  ASSERT_TRUE(ledger->record(rowFor(entry, "rec_0001 (2).avi", kOtherServer)));
  ASSERT_TRUE(ledger->record(rowFor(latin1, "chn1_café.jpg")));

  EXPECT_EQ(ledger->find(kServer, entry)->localName, "rec_0001.avi");
  EXPECT_EQ(ledger->find(kOtherServer, entry)->localName, "rec_0001 (2).avi");
  EXPECT_EQ(ledger->find(kServer, latin1)->localName, "chn1_café.jpg");
  const std::string missing[] = {"/mnt/sd/2026_12_10/0/REC_0001.avi",
                                 "/mnt/sd/2026_12_10/0/rec_0001.avi ", entry.substr(1), ""};
  for (const auto& other : missing)
    EXPECT_FALSE(ledger->find(kServer, other)) << other;
  EXPECT_FALSE(ledger->find("http://192.168.1.20", entry)) << "the port is part of the server";
}

// Same server and entry again: the new row replaces the old one, the old local name is no longer
// found, and the ledger still holds one row.
TEST_F(LedgerRows, RecordingAgainReplacesTheEntrysRowAndFreesItsOldName) {
  auto ledger = openLedger();
  ASSERT_TRUE(ledger->record(rowFor("/mnt/sd/a.avi", "a.avi")));
  FileRow again = rowFor("/mnt/sd/a.avi", "a (2).avi");
  again.sha256 = shaOf('b');
  again.length = 99;
  ASSERT_TRUE(ledger->record(again));
  EXPECT_EQ(ledger->find(kServer, "/mnt/sd/a.avi"), again);
  EXPECT_FALSE(ledger->findByLocalName("a.avi"));
  EXPECT_EQ(ledger->all().size(), 1u);
}

TEST_F(LedgerRows, ALocalNameBelongsToOneEntryOnly) {
  // The file now holds the second entry's bytes, so the first entry no longer has a file.
  auto ledger = openLedger();
  ASSERT_TRUE(ledger->record(rowFor("/mnt/sd/2026_12_10/1/rec.avi", "rec.avi")));
  ASSERT_TRUE(ledger->record(rowFor("/mnt/sd/2026_12_10/0/rec.avi", "rec.avi", kOtherServer)));
  // Recording a local name already owned under another server succeeds and drops the earlier row
  // instead of failing.
  EXPECT_FALSE(ledger->find(kServer, "/mnt/sd/2026_12_10/1/rec.avi"));
  EXPECT_EQ(ledger->findByLocalName("rec.avi")->entry, "/mnt/sd/2026_12_10/0/rec.avi");
  EXPECT_EQ(ledger->findByLocalName("rec.avi")->server, kOtherServer);
}

TEST_F(LedgerRows, LocalNamesCompareByteForByteUnlessCaseIsFolded) {
  auto ledger = openLedger();
  ASSERT_TRUE(ledger->record(rowFor("/mnt/sd/one.avi", "Rec.avi")));
  ASSERT_TRUE(ledger->record(rowFor("/mnt/sd/two.avi", "rec.avi")));
  struct Case {
    const char* name;
    bool foldCase;
    const char* owner; // nullptr: no entry owns it
  };
  // Without folding, names match byte for byte; with folding, case is ignored, but when two rows
  // differ only in case the exact match wins, so "rec.avi" finds the second row, not the first.
  const Case cases[] = {{"Rec.avi", false, "/mnt/sd/one.avi"},
                        {"rec.avi", false, "/mnt/sd/two.avi"},
                        {"REC.avi", false, nullptr},
                        {"rec.avi ", false, nullptr},
                        {"REC.avi", true, "/mnt/sd/one.avi"},
                        {"rec.avi", true, "/mnt/sd/two.avi"}, // the exact name comes first
                        {"Rec.avi", true, "/mnt/sd/one.avi"},
                        {"other.avi", true, nullptr}};
  for (const auto& [name, foldCase, owner] : cases) {
    const auto found = ledger->findByLocalName(name, foldCase);
    if (owner) {
      ASSERT_TRUE(found) << name << " fold " << foldCase;
      EXPECT_EQ(found->entry, owner) << name << " fold " << foldCase;
    } else {
      EXPECT_FALSE(found) << name << " fold " << foldCase;
    }
  }
}

TEST_F(LedgerRows, MalformedRowsAreRefusedAndLeaveNothing) {
  auto ledger = openLedger();
  // Each case spoils one field of a valid row: any empty key field, a name holding a separator,
  // "..", or a NUL (kept only because of the s suffix), a digest that is not exactly 64 lowercase
  // hex digits, or a length above the signed 64-bit range.
  const std::pair<const char*, std::function<void(FileRow&)>> cases[] = {
      {"no server", [](FileRow& r) { r.server.clear(); }},
      {"no entry", [](FileRow& r) { r.entry.clear(); }},
      {"no local name", [](FileRow& r) { r.localName.clear(); }},
      {"a path for a name", [](FileRow& r) { r.localName = "sub/a.avi"; }},
      {"a Windows path for a name", [](FileRow& r) { r.localName = "..\\a.avi"; }},
      {"the parent folder", [](FileRow& r) { r.localName = ".."; }},
      {"a NUL in the name", [](FileRow& r) { r.localName = "a\0.avi"s; }},
      {"short sha", [](FileRow& r) { r.sha256.pop_back(); }},
      {"upper-case sha", [](FileRow& r) { r.sha256 = std::string(64, 'A'); }},
      {"non-hex sha", [](FileRow& r) { r.sha256[10] = 'g'; }},
      {"length beyond int64", [](FileRow& r) { r.length = UINT64_MAX; }}};
  for (const auto& [why, spoil] : cases) {
    FileRow row = rowFor("/mnt/sd/a.avi", "a.avi");
    spoil(row);
    // Each refusal must also leave a message in lastError.
    EXPECT_FALSE(ledger->record(row)) << why;
    EXPECT_NE(ledger->lastError(), "") << why;
  }
  // A batch with one bad row writes none of it.
  std::vector<FileRow> batch{rowFor("/mnt/sd/a.avi", "a.avi"), rowFor("/mnt/sd/b.avi", "b.avi")};
  // The first row of the batch is valid; all() being empty afterwards shows recordAll wrote none
  // of it.
  batch[1].sha256 = "xyz";
  EXPECT_FALSE(ledger->recordAll(batch));
  EXPECT_TRUE(ledger->all().empty());
}

using LedgerFailures = TempFolder;

// Failures of one server and entry accumulate: after times 100 and 200 the row holds "HTTP 404",
// time 200 and count 2, while the other server's count is 1.
TEST_F(LedgerFailures, CountKeepingTheLatestReasonUntilTheEntryIsFetched) {
  auto ledger = openLedger();
  const std::string entry = "/mnt/sd/2026_12_10/2/rec.avi";
  ASSERT_TRUE(ledger->recordFailure(kServer, entry, "connection refused", 100));
  ASSERT_TRUE(ledger->recordFailure(kServer, entry, "HTTP 404", 200));
  ASSERT_TRUE(ledger->recordFailure(kOtherServer, entry, "timed out", 150));
  EXPECT_EQ(ledger->failure(kServer, entry), (FailureRow{kServer, entry, "HTTP 404", 200, 2}));
  EXPECT_EQ(ledger->failure(kOtherServer, entry)->count, 1);

  // Recording the fetched file clears the failure only for that server.
  ASSERT_TRUE(ledger->record(rowFor(entry, "rec.avi")));
  EXPECT_FALSE(ledger->failure(kServer, entry));
  EXPECT_TRUE(ledger->failure(kOtherServer, entry)) << "another server's entry is another file";

  // Failing again starts a new count.
  ASSERT_TRUE(ledger->recordFailure(kServer, entry, "short body", 300));
  EXPECT_EQ(ledger->failure(kServer, entry)->count, 1);
}

// states(server) lists each entry of one server as Fetched or Failed; an entry with both a row and
// a failure counts as Fetched, so this server has three entries.
TEST_F(LedgerFailures, StatesHoldTheServersFetchedAndFailedEntries) {
  auto ledger = openLedger();
  FileRow fetched = rowFor("/mnt/sd/fetched.avi", "fetched.avi");
  fetched.length = 777;
  ASSERT_TRUE(ledger->record(fetched));
  ASSERT_TRUE(ledger->record(rowFor("/mnt/sd/refetch_failed.avi", "refetch_failed.avi")));
  ASSERT_TRUE(ledger->recordFailure(kServer, "/mnt/sd/refetch_failed.avi", "HTTP 500", 5));
  ASSERT_TRUE(ledger->recordFailure(kServer, "/mnt/sd/failed.avi", "HTTP 404", 5));
  ASSERT_TRUE(ledger->recordFailure(kServer, "/mnt/sd/failed.avi", "HTTP 503", 6));
  ASSERT_TRUE(ledger->record(rowFor("/mnt/sd/elsewhere.avi", "elsewhere.avi", kOtherServer)));
  ASSERT_TRUE(ledger->recordFailure(kOtherServer, "/mnt/sd/other_failed.avi", "x", 5));

  const auto states = ledger->states(kServer);
  ASSERT_EQ(states.size(), 3u);
  // value() throws if the entry is absent, which fails the test.
  const EntryState a = states.find("/mnt/sd/fetched.avi").value();
  EXPECT_EQ(a.kind, EntryState::Kind::Fetched);
  EXPECT_EQ(a.localName, "fetched.avi");
  EXPECT_EQ(a.length, 777u);
  EXPECT_EQ(states.find("/mnt/sd/refetch_failed.avi")->kind, EntryState::Kind::Fetched)
      << "its file is still in the folder";
  const EntryState failed = states.find("/mnt/sd/failed.avi").value();
  EXPECT_EQ(failed.kind, EntryState::Kind::Failed);
  EXPECT_EQ(failed.reason, "HTTP 503");
  EXPECT_EQ(failed.failures, 2);
  EXPECT_FALSE(states.find("/mnt/sd/elsewhere.avi")) << "another server's";
  EXPECT_FALSE(states.find("/mnt/sd/other_failed.avi")) << "another server's";
  EXPECT_TRUE(ledger->states("http://nobody:80").empty());
  EXPECT_FALSE(ledger->states("http://nobody:80").find("/mnt/sd/fetched.avi"));
}

TEST(EntryStates, FindEveryEntryAddedThroughGrowthAndKeepTheFirstOfTwins) {
  // No reserve: the table grows many times, and short similar names make long probe runs.
  EntryStates states;
  // Even indexes are added as Fetched and odd ones as Failed, so every lookup below can check
  // which kind it got.
  const int count = 5000;
  for (int i = 0; i < count; ++i) {
    const std::string entry = "/e" + std::to_string(i);
    if (i % 2 == 0)
      ASSERT_TRUE(states.add(entry, EntryState::Kind::Fetched, "f" + std::to_string(i),
                             static_cast<std::uint64_t>(i), {}, 0));
    else
      ASSERT_TRUE(states.add(entry, EntryState::Kind::Failed, {}, 0, "r" + std::to_string(i), i));
  }
  // A second add of an existing entry returns false and keeps the first; the loop below still
  // finds "/e2" as Fetched with "f2".
  EXPECT_FALSE(states.add("/e2", EntryState::Kind::Failed, {}, 0, "later", 1));
  ASSERT_EQ(states.size(), static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const auto found = states.find("/e" + std::to_string(i));
    ASSERT_TRUE(found) << i;
    if (i % 2 == 0) {
      EXPECT_EQ(found->kind, EntryState::Kind::Fetched);
      EXPECT_EQ(found->localName, "f" + std::to_string(i));
      EXPECT_EQ(found->length, static_cast<std::uint64_t>(i));
    } else {
      EXPECT_EQ(found->kind, EntryState::Kind::Failed);
      EXPECT_EQ(found->reason, "r" + std::to_string(i));
      EXPECT_EQ(found->failures, i);
    }
  }
  // Near misses of real keys: empty, a bare prefix, one past the last, a sign, no slash, and a
  // leading zero.
  for (const char* missing : {"", "/e", "/e5000", "/e-1", "e1", "/e01"})
    EXPECT_FALSE(states.find(missing)) << missing;
  // A table with nothing added must answer find without error.
  EXPECT_FALSE(EntryStates().find("/e1"));
}

// InOrder looks entries up in the order a listing gives them, and must agree with find for sorted,
// reversed and repeated orders and for entries it does not hold.
TEST(EntryStates, ALookupInListingOrderAgreesWithFindWhateverTheOrder) {
  EntryStates states;
  for (const char* entry : {"/a", "/b", "/c", "/d"})
    states.add(entry, EntryState::Kind::Fetched, std::string(entry) + ".avi", 1, {}, 0);
  // Sorted, with new entries between; backwards; repeated; and a twin of the next one's prefix.
  const std::vector<std::vector<std::string>> listings = {{"/a", "/a2", "/b", "/c", "/new", "/d"},
                                                          {"/d", "/c", "/b", "/a"},
                                                          {"/b", "/b", "/a", "/a"},
                                                          {"/", "/c", "/d", "/d/", "/e"}};
  for (const auto& listing : listings) {
    // A new lookup for each listing, so no listing starts from the place another one stopped.
    EntryStates::InOrder lookup(states);
    for (const auto& entry : listing) {
      const auto inOrder = lookup.find(entry);
      const auto direct = states.find(entry);
      ASSERT_EQ(inOrder.has_value(), direct.has_value()) << entry;
      if (direct) {
        EXPECT_EQ(inOrder->localName, direct->localName) << entry;
      }
    }
  }
}

// Runs body in a child process that ends without closing anything, as a kill would leave it.
void inKilledChild(const std::function<void()>& body) {
  // _exit skips destructors and atexit handlers, so whatever the body opened is left open, as a
  // killed process would leave it.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    body();
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // WIFEXITED confirms the child exited by itself rather than dying from a signal.
  ASSERT_TRUE(WIFEXITED(status));
}

using LedgerCrash = TempFolder;

TEST_F(LedgerCrash, ARowCommittedBeforeAKillIsReadFromTheWriteAheadLog) {
  const FileRow row = rowFor("/mnt/sd/a.avi", "a.avi");
  inKilledChild([&] {
    LedgerOpen opened = Ledger::open(m_folder);
    if (!opened.ledger || !opened.ledger->record(row)) ::_exit(3);
    ::_exit(0); // no close, no checkpoint
  });
  // The write-ahead log sits beside the ledger file, named with "-wal" appended.
  fs::path wal = ledgerFile();
  wal += "-wal";
  // A non-empty log shows that the committed row never reached the main file by a checkpoint.
  ASSERT_GT(fs::file_size(wal), 0u) << "the row must still be in the log only";

  // A copy of the file and its log, as another machine or a backup would see them.
  const fs::path copy = m_folder / "copy";
  fs::create_directory(copy);
  fs::copy_file(ledgerFile(), copy / kLedgerFileName);
  fs::copy_file(wal, copy / (std::string(kLedgerFileName) + "-wal"));
  // Both the original folder and the copy must open with no notice and hold the row, so open reads
  // committed rows back from the log.
  for (const fs::path& folder : {m_folder, copy}) {
    LedgerOpen opened = Ledger::open(folder);
    ASSERT_TRUE(opened.ledger) << opened.error;
    EXPECT_EQ(opened.notice, "") << folder;
    EXPECT_EQ(opened.ledger->find(kServer, row.entry), row) << folder;
  }
}

TEST_F(LedgerCrash, AWriteKilledBeforeItsCommitLeavesNoTrace) {
  ASSERT_TRUE(openLedger()->record(rowFor("/mnt/sd/kept.avi", "kept.avi")));
  inKilledChild([&] {
    sqlite3* db = nullptr;
    // Raw SQLite, bypassing Ledger, to leave an open transaction behind.
    sqlite3_open(ledgerFile().c_str(), &db);
    // The transaction inserts one row and deletes another, then ends with no COMMIT, so after the
    // kill neither change may be visible.
    sqlite3_exec(db,
                 "BEGIN IMMEDIATE; INSERT INTO files VALUES('http://x:80', x'2f61', 'half.avi', 1, "
                 "'', '', 0); DELETE FROM files WHERE local_name = 'kept.avi';",
                 nullptr, nullptr, nullptr);
    sqlite3_wal_checkpoint(db, nullptr); // pages may reach the file; the commit never does
    ::_exit(0);
  });
  // After the kill, open must see neither uncommitted change and must still be able to write, so
  // no lock is left behind.
  auto ledger = openLedger();
  ASSERT_TRUE(ledger);
  EXPECT_FALSE(ledger->findByLocalName("half.avi"));
  EXPECT_TRUE(ledger->findByLocalName("kept.avi"));
  EXPECT_TRUE(ledger->record(rowFor("/mnt/sd/next.avi", "next.avi")));
}

TEST_F(LedgerCrash, CopiesOpeningAndWritingAtOnceShareOneLedger) {
  // Several runs starting into a new folder at the same moment: none may take another's fresh
  // ledger for a bad one, and every row written must be there.
  constexpr int kRuns = 4, kRows = 20;
  // Three rounds, each in its own new subfolder, to repeat the race.
  for (int round = 0; round < 3; ++round) {
    const fs::path folder = m_folder / std::to_string(round);
    fs::create_directory(folder);
    std::vector<pid_t> children;
    for (int run = 0; run < kRuns; ++run) {
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        LedgerOpen opened = Ledger::open(folder);
        if (!opened.ledger) {
          std::fprintf(stderr, "%s\n", opened.error.c_str());
          ::_exit(2);
        }
        // A notice here would mean this run moved another run's new ledger aside; exit codes 2, 3
        // and 4 tell apart the ways a child can fail.
        if (!opened.notice.empty()) ::_exit(3);
        for (int i = 0; i < kRows; ++i) {
          const std::string name = std::to_string(run) + "_" + std::to_string(i) + ".avi";
          if (!opened.ledger->record(rowFor("/mnt/sd/" + name, name))) ::_exit(4);
        }
        ::_exit(0);
      }
      children.push_back(child);
    }
    for (const pid_t child : children) {
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
          << "round " << round << " exit " << WEXITSTATUS(status);
    }
    LedgerOpen opened = Ledger::open(folder);
    ASSERT_TRUE(opened.ledger) << opened.error;
    // Every row of every run must be present: 4 runs of 20 rows give 80.
    EXPECT_EQ(opened.ledger->all().size(), static_cast<std::size_t>(kRuns * kRows));
    // No file in the folder may carry the moved-aside suffix.
    for (const auto& item : fs::directory_iterator(folder))
      EXPECT_EQ(item.path().filename().string().find(".corrupt-"), std::string::npos);
  }
}

// What an opening finds in the folder, and what it must make of it.
struct OpenCase {
  const char* name;
  // Fills the folder before open is called; it may end the test through ASSERT.
  std::function<void(const fs::path& folder)> prepare;
  // Fresh: opens with no notice; MovedAside: the file found is renamed and a new empty ledger
  // takes its place; Refused: no ledger and nothing created.
  enum Outcome { Fresh, MovedAside, Refused } outcome;
  // Set after prepare, so the case can write into the folder before it becomes read-only.
  bool readOnlyFolder = false;
};

// Writes count rows through Ledger itself with one recordAll, giving a genuine ledger file.
void writeLedgerWithRows(const fs::path& folder, int count) {
  LedgerOpen opened = Ledger::open(folder);
  ASSERT_TRUE(opened.ledger) << opened.error;
  std::vector<FileRow> rows;
  for (int i = 0; i < count; ++i)
    rows.push_back(rowFor("/mnt/sd/2026_12_10/0/rec_" + std::to_string(i) + ".avi",
                          "rec_" + std::to_string(i) + ".avi"));
  ASSERT_TRUE(opened.ledger->recordAll(rows));
}

// Creates arbitrary SQLite content at file without going through Ledger.
void writeRawDatabase(const fs::path& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

const fs::path kFile(kLedgerFileName);

const OpenCase kOpenCases[] = {
    {"NoLedgerYet", [](const fs::path&) {}, OpenCase::Fresh},
    {"AnEmptyFile", [](const fs::path& f) { writeFile(f / kFile, ""); }, OpenCase::Fresh},
    {"AnOwnLedger", [](const fs::path& f) { writeLedgerWithRows(f, 3); }, OpenCase::Fresh},
    {"NotSqlite", [](const fs::path& f) { writeFile(f / kFile, "name,length\nrec.avi,5\n"); },
     OpenCase::MovedAside},
    {"Corrupt",
     [](const fs::path& f) {
       // 500 rows make the file span more than three 4096-byte pages.
       writeLedgerWithRows(f, 500);
       std::string bytes = readFile(f / kFile);
       ASSERT_GT(bytes.size(), 3 * 4096u);
       // Keeps the first page and the first 8 bytes of the second, then fills the rest of pages
       // two and three with one fixed byte.
       std::fill(bytes.begin() + 4096 + 8, bytes.begin() + 3 * 4096, '\x55');
       writeFile(f / kFile, bytes);
     },
     OpenCase::MovedAside},
    {"UnreadableBesideItsLog",
     [](const fs::path& f) {
       // A log with a committed row: replayed into the fresh ledger it would bring the old
       // pages back.
       inKilledChild([&] {
         LedgerOpen opened = Ledger::open(f);
         if (!opened.ledger || !opened.ledger->record(rowFor("/mnt/sd/old.avi", "old.avi")))
           ::_exit(3);
         ::_exit(0);
       });
       // With every permission bit removed the file cannot be read, while its log with a committed
       // row is still beside it.
       fs::permissions(f / kFile, fs::perms::none);
     },
     OpenCase::MovedAside},
    {"Truncated",
     [](const fs::path& f) {
       writeLedgerWithRows(f, 500);
       // Cuts the file to 4196 bytes: one whole page and 100 bytes of the next.
       fs::resize_file(f / kFile, 4096 + 100);
     },
     OpenCase::MovedAside},
    {"NewerVersion",
     [](const fs::path& f) {
       // A files table with user_version set to 2, which open must not take as its own ledger.
       writeRawDatabase(f / kFile, "CREATE TABLE files(x); PRAGMA user_version=2;");
     },
     OpenCase::MovedAside},
    {"SomeoneElsesDatabase",
     [](const fs::path& f) { writeRawDatabase(f / kFile, "CREATE TABLE notes(text);"); },
     OpenCase::MovedAside},
    {"OurVersionWithATrigger",
     [](const fs::path& f) {
       writeLedgerWithRows(f, 1);
       // A genuine ledger with one extra trigger added; open must move it aside.
       writeRawDatabase(f / kFile, "CREATE TRIGGER t AFTER INSERT ON files BEGIN DELETE FROM "
                                   "files; END;");
     },
     OpenCase::MovedAside},
    {"Unreadable",
     [](const fs::path& f) {
       writeLedgerWithRows(f, 1);
       // A genuine ledger whose file has every permission bit removed.
       fs::permissions(f / kFile, fs::perms::none);
     },
     OpenCase::MovedAside},
    {"ReadOnlyEmptyFolder", [](const fs::path&) {}, OpenCase::Refused, true},
    {"ReadOnlyFolderWithALedger", [](const fs::path& f) { writeLedgerWithRows(f, 1); },
     OpenCase::Refused, true},
};

class LedgerOpening : public TempFolder, public testing::WithParamInterface<OpenCase> {};

TEST_P(LedgerOpening, KeepsMovesAsideOrRefusesTheFile) {
  const OpenCase& c = GetParam();
  c.prepare(m_folder);
  // Stops here if prepare failed an ASSERT, which only ends the lambda.
  if (HasFatalFailure()) return;
  // Snapshots of the file and its log, taken before the folder may turn read-only; an absent file
  // reads as kMissingFile.
  const std::string before = readFile(ledgerFile());
  const std::string walBefore = readFile(fs::path(ledgerFile()) += "-wal");
  // Owner read and exec only, so the folder can still be listed but nothing can be created in it.
  if (c.readOnlyFolder) fs::permissions(m_folder, fs::perms::owner_read | fs::perms::owner_exec);
  const std::set<std::string> namesBefore = names();
  PermissionBitsApply asEveryUser;

  // A fixed time for open; it shows in the moved-aside name as year, month and day digits, then
  // hour, minute and second digits.
  const auto now = sys_days{2026y / December / 13} + 7h + 5min + 9s;
  LedgerOpen opened = Ledger::open(m_folder, now);

  if (c.outcome == OpenCase::Refused) {
    EXPECT_FALSE(opened.ledger);
    EXPECT_NE(opened.error.find("read-only"), std::string::npos) << opened.error;
    EXPECT_EQ(names(), namesBefore) << "nothing is created";
    return;
  }
  ASSERT_TRUE(opened.ledger) << opened.error;
  EXPECT_EQ(opened.error, "");
  if (c.outcome == OpenCase::Fresh) {
    EXPECT_EQ(opened.notice, "");
    EXPECT_TRUE(opened.movedAside.empty());
  } else {
    // The expected name is the ledger file name, ".corrupt-", the date digits of now, a dash and
    // its time digits.
    const std::string kept = std::string(kLedgerFileName) + ".corrupt-20261213-070509";
    EXPECT_EQ(opened.movedAside, m_folder / kept);
    // The moved file keeps its stripped bits in the unreadable cases, so read permission is added
    // back before comparing bytes.
    fs::permissions(opened.movedAside, fs::perms::owner_read, fs::perm_options::add);
    EXPECT_EQ(readFile(opened.movedAside), before) << "kept byte for byte";
    if (walBefore != kMissingFile) {
      EXPECT_EQ(readFile(fs::path(opened.movedAside) += "-wal"), walBefore) << "its log with it";
    }
    EXPECT_NE(opened.notice.find(kept), std::string::npos) << opened.notice;
    // The notice must name the kept file and fit on one line.
    EXPECT_EQ(opened.notice.find('\n'), std::string::npos) << opened.notice;
    EXPECT_TRUE(opened.ledger->all().empty()) << "a fresh ledger";
  }
  // Whatever was found, the ledger opened is one we can write and read again.
  const FileRow row = rowFor("/mnt/sd/new.avi", "new.avi");
  ASSERT_TRUE(opened.ledger->record(row)) << opened.ledger->lastError();
  // The ledger is closed before reopening, so the reopen reads the file and finds the new row.
  opened.ledger.reset();
  LedgerOpen again = Ledger::open(m_folder, now);
  ASSERT_TRUE(again.ledger) << again.error;
  EXPECT_EQ(again.notice, "");
  EXPECT_EQ(again.ledger->find(kServer, row.entry), row);
}

SDCB_NAMED_CASES(LedgerOpening, kOpenCases);

using LedgerFolder = TempFolder;

// Two bad files moved aside at the same time get distinct names: the second gets "-2" after the
// timestamp.
TEST_F(LedgerFolder, ASecondBadLedgerInTheSameSecondIsKeptUnderItsOwnName) {
  const auto now = sys_days{2026y / December / 13} + 7h;
  std::vector<fs::path> kept;
  for (const char* bytes : {"first", "second"}) {
    writeFile(ledgerFile(), bytes);
    LedgerOpen opened = Ledger::open(m_folder, now);
    ASSERT_TRUE(opened.ledger) << opened.error;
    kept.push_back(opened.movedAside);
    opened.ledger.reset();
    // The log and shared-memory files are removed, so the next round finds only its new bad file.
    for (const char* companion : {"-wal", "-shm"})
      fs::remove(m_folder / (std::string(kLedgerFileName) + companion));
    fs::remove(ledgerFile());
  }
  EXPECT_EQ(readFile(kept[0]), "first");
  EXPECT_EQ(readFile(kept[1]), "second");
  EXPECT_EQ(kept[1].filename(), std::string(kLedgerFileName) + ".corrupt-20261213-070000-2");
}

// Open does not create a missing folder; it returns an error and no ledger.
TEST_F(LedgerFolder, AFolderThatIsNotThereIsAnError) {
  LedgerOpen opened = Ledger::open(m_folder / "missing");
  EXPECT_FALSE(opened.ledger);
  EXPECT_NE(opened.error, "");
  EXPECT_FALSE(fs::exists(m_folder / "missing"));
}

} // namespace
} // namespace sdcb
