/*
 * Tests the rule that decides what to do with a listed recording whose target name may already
 * exist in the local folder. decideAlreadyThere takes facts about the ledger row for the entry,
 * the file under its recorded name, the file under the candidate name, whether another entry owns
 * or shares that name, and the announced length. It returns an action together with the name to
 * use. A table checks single decisions, then the Folder class replays whole runs over a kept file
 * set and ledger, so twin entries with one target name can be followed across repeated downloads.
 */
#include "core/transfer/already_there.h"
#include "core/transfer/target_name.h"

#include "support/named_cases.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace sdcb {
namespace {

using enum AlreadyThereAction;

// A default FileFacts stands for no file under the name; kFolder stands for any non-regular entry.
constexpr FileFacts kNoFile{};
constexpr FileFacts regular(long long length) {
  return {FileKind::Regular, length};
}
constexpr FileFacts kFolder{FileKind::Other, 0};

struct DecisionCase {
  const char* name;
  AlreadyThereFacts facts;
  AlreadyThereDecision expected;
  bool needsLength = false;
};

class AlreadyThereRule : public testing::TestWithParam<DecisionCase> {};

TEST_P(AlreadyThereRule, DecidesByIdentityNotByName) {
  const DecisionCase& c = GetParam();
  EXPECT_EQ(decideAlreadyThere(c.facts), c.expected);
  EXPECT_EQ(decisionNeedsLength(c.facts), c.needsLength);
}

// The ledger row the recorded cases share: the entry was stored under the numbered name with
// length 500.
const LedgerRecord kRecord{"rec_0001 (2).avi", 500};

// With a ledger row, only the recorded file counts. If it is intact at the recorded length, the
// result is AlreadyThere whatever is now announced. If it is gone, the result is Refetch under the
// recorded name. If it has another length or is not a regular file, it is kept and the entry is
// fetched numbered. Without a row, a foreign file is adopted only at exactly the announced length
// and with no twin listed. Before the length is known, decisionNeedsLength reports true.
const DecisionCase decisionCases[] = {
    // The ledger holds the entry.
    {.name = "RecordedFileIntact",
     .facts = {.recorded = kRecord,
               .recordedFile = regular(500),
               .candidate = "rec_0001.avi",
               .candidateFile = regular(500),
               .candidateOwnedByOther = true},
     .expected = {AlreadyThere, "rec_0001 (2).avi"}},
    {.name = "RecordedFileIntactWhateverTheServerNowAnnounces",
     .facts = {.recorded = kRecord,
               .recordedFile = regular(500),
               .candidate = "rec_0001.avi",
               .announcedLength = 900},
     .expected = {AlreadyThere, "rec_0001 (2).avi"}},
    {.name = "RecordedFileRemovedIsFetchedUnderItsOwnName",
     .facts = {.recorded = kRecord, .recordedFile = kNoFile, .candidate = "rec_0001.avi"},
     .expected = {Refetch, "rec_0001 (2).avi"}},
    {.name = "RecordedFileTruncatedIsKept",
     .facts = {.recorded = kRecord, .recordedFile = regular(499), .candidate = "rec_0001.avi"},
     .expected = {FetchNumbered, "rec_0001 (2).avi"}},
    {.name = "RecordedFileGrownIsKept",
     .facts = {.recorded = kRecord, .recordedFile = regular(501), .candidate = "rec_0001.avi"},
     .expected = {FetchNumbered, "rec_0001 (2).avi"}},
    {.name = "RecordedNameNowAFolderOrLink",
     .facts = {.recorded = kRecord, .recordedFile = kFolder, .candidate = "rec_0001.avi"},
     .expected = {FetchNumbered, "rec_0001 (2).avi"}},
    // The name belongs to another entry.
    {.name = "NameOfAnotherEntryWithTheSameLength",
     .facts = {.candidate = "rec_0001.avi",
               .candidateFile = regular(500),
               .candidateOwnedByOther = true,
               .announcedLength = 500},
     .expected = {FetchNumbered, "rec_0001.avi"}},
    {.name = "NameOfAnotherEntryWhoseFileIsGone",
     .facts = {.candidate = "rec_0001.avi",
               .candidateFile = kNoFile,
               .candidateOwnedByOther = true,
               .announcedLength = 500},
     .expected = {FetchNumbered, "rec_0001.avi"}},
    // The ledger knows neither the entry nor the name.
    {.name = "NothingThere",
     .facts = {.candidate = "rec_0001.avi", .candidateFile = kNoFile},
     .expected = {Fetch, "rec_0001.avi"}},
    {.name = "NothingThereAndATwinListed",
     .facts = {.candidate = "rec_0001.avi", .candidateSharedByTwin = true},
     .expected = {Fetch, "rec_0001.avi"}},
    {.name = "ForeignFileOfTheAnnouncedLengthIsAdopted",
     .facts = {.candidate = "rec_0001.avi", .candidateFile = regular(500), .announcedLength = 500},
     .expected = {AlreadyThere, "rec_0001.avi"}},
    {.name = "EmptyForeignFileOfAnEmptyEntryIsAdopted",
     .facts = {.candidate = "rec_0001.avi", .candidateFile = regular(0), .announcedLength = 0},
     .expected = {AlreadyThere, "rec_0001.avi"}},
    {.name = "ForeignFileOfAnotherLengthIsNeverReplaced",
     .facts = {.candidate = "rec_0001.avi", .candidateFile = regular(400), .announcedLength = 500},
     .expected = {FetchNumbered, "rec_0001.avi"}},
    {.name = "ForeignFileSharedByATwinIsNotAdopted",
     .facts = {.candidate = "rec_0001.avi",
               .candidateFile = regular(500),
               .candidateSharedByTwin = true,
               .announcedLength = 500},
     .expected = {FetchNumbered, "rec_0001.avi"}},
    {.name = "ForeignFileBeforeTheLengthIsKnown",
     .facts = {.candidate = "rec_0001.avi", .candidateFile = regular(500)},
     .expected = {FetchNumbered, "rec_0001.avi"},
     .needsLength = true},
    {.name = "ForeignFolderUnderTheName",
     .facts = {.candidate = "rec_0001.avi", .candidateFile = kFolder, .announcedLength = 0},
     .expected = {FetchNumbered, "rec_0001.avi"}},
};
SDCB_NAMED_CASES(AlreadyThereRule, decisionCases);

// A folder and its ledger over several runs, driven the way a download drives the rule: each
// entry decided in list order, what it fetched recorded before the next one is decided.
class Folder {
public:
  // One listing row: entry is the server path that identifies the recording, name the target name
  // it would be saved under.
  struct Listed {
    std::string entry;
    std::string name; // its target name
    long long length;
  };

  // Places a file the ledger knows nothing about, as if something else had written it.
  void putForeign(const std::string& name, long long length) { m_files[name] = regular(length); }
  void remove(const std::string& name) { m_files.erase(name); }

  // The names fetched in this run, in list order.
  std::vector<std::string> run(const std::vector<Listed>& listing) {
    std::vector<std::string> fetched;
    // Every file already present is reserved first, so a numbered name never lands on an existing
    // file.
    NameReservations reservations;
    for (const auto& [name, file] : m_files)
      reservations.reserve(name);
    for (const Listed& listed : listing) {
      AlreadyThereFacts facts;
      if (const auto row = m_ledger.find(listed.entry); row != m_ledger.end()) {
        facts.recorded = row->second;
        facts.recordedFile = fileOf(row->second.localName);
      }
      facts.candidate = listed.name;
      facts.candidateFile = fileOf(listed.name);
      // A name is owned by another entry only if some ledger row of a different entry records it.
      // An unowned name falls back to this entry and so compares equal.
      facts.candidateOwnedByOther = ownerOf(listed.name).value_or(listed.entry) != listed.entry;
      // A twin is any other entry in this run's listing with the same target name, whether it is
      // listed before or after this one.
      for (const Listed& other : listing)
        facts.candidateSharedByTwin |= other.entry != listed.entry && other.name == listed.name;
      facts.announcedLength = listed.length;
      const AlreadyThereDecision decision = decideAlreadyThere(facts);
      // Adoption only records the file in the ledger; nothing is fetched or counted.
      if (decision.action == AlreadyThere) {
        m_ledger[listed.entry] = {decision.name, listed.length};
        continue;
      }
      // Refetch reuses the recorded name because its file is gone. Every other fetch goes through
      // the reservations, which hand back a free numbered form such as rec_0001 (2).avi when the
      // name is taken.
      const std::string name =
          decision.action == Refetch ? decision.name : reservations.reserve(decision.name);
      // The file and ledger row are recorded before the next entry is decided, so a later twin in
      // the same run sees this name as owned.
      m_files[name] = regular(listed.length);
      m_ledger[listed.entry] = {name, listed.length};
      fetched.push_back(name);
    }
    return fetched;
  }

  const LedgerRecord& recordOf(const std::string& entry) { return m_ledger.at(entry); }

private:
  FileFacts fileOf(const std::string& name) const {
    const auto file = m_files.find(name);
    return file == m_files.end() ? kNoFile : file->second;
  }
  std::optional<std::string> ownerOf(const std::string& name) const {
    // Scans the ledger and returns the first entry, in map order, whose record holds the name.
    for (const auto& [entry, record] : m_ledger)
      if (record.localName == name) return entry;
    return std::nullopt;
  }

  std::map<std::string, FileFacts> m_files;
  std::map<std::string, LedgerRecord> m_ledger;
};

// Two cameras' recordings share one target name and differ only in the entry path. kCam1Longer is
// camera 1's entry announced at 700 bytes.
const Folder::Listed kCam0{"/mnt/sd/2024_05_01/0/rec_0001.avi", "rec_0001.avi", 500};
const Folder::Listed kCam1{"/mnt/sd/2024_05_01/1/rec_0001.avi", "rec_0001.avi", 500};
const Folder::Listed kCam1Longer{"/mnt/sd/2024_05_01/1/rec_0001.avi", "rec_0001.avi", 700};

using Names = std::vector<std::string>;

struct TwoRunCase {
  const char* name;
  std::vector<Folder::Listed> firstRun;
  std::vector<Folder::Listed> secondRun;
  Names firstFetched;
  Names secondFetched;
};

class TwinsOverTwoRuns : public testing::TestWithParam<TwoRunCase> {};

TEST_P(TwinsOverTwoRuns, AreEachFetchedOnceAndNeverTakenForEachOther) {
  const TwoRunCase& c = GetParam();
  Folder folder;
  EXPECT_EQ(folder.run(c.firstRun), c.firstFetched);
  EXPECT_EQ(folder.run(c.secondRun), c.secondFetched);
  // With an unchanged listing, a third run must find everything in place and fetch nothing.
  EXPECT_EQ(folder.run(c.secondRun), Names{}) << "a third run fetched again";
}

// Trace of SameLengthSecondCameraAddedLater: run one fetches camera 1 as rec_0001.avi. In run two,
// camera 0 finds that name owned by camera 1's row, so despite the equal length it is fetched as
// rec_0001 (2).avi and is not adopted.
const TwoRunCase twoRunCases[] = {
    {"SameLengthBothListedTwice",
     {kCam0, kCam1},
     {kCam0, kCam1},
     Names{"rec_0001.avi", "rec_0001 (2).avi"},
     Names{}},
    {"DifferentLengthsBothListedTwice",
     {kCam0, kCam1Longer},
     {kCam0, kCam1Longer},
     Names{"rec_0001.avi", "rec_0001 (2).avi"},
     Names{}},
    // The second run must not take camera 1's file for camera 0's recording.
    {"SameLengthSecondCameraAddedLater",
     {kCam1},
     {kCam0, kCam1},
     Names{"rec_0001.avi"},
     Names{"rec_0001 (2).avi"}},
    {"DifferentLengthSecondCameraAddedLater",
     {kCam1Longer},
     {kCam0, kCam1Longer},
     Names{"rec_0001.avi"},
     Names{"rec_0001 (2).avi"}},
    {"ListedInTheOtherOrderNextTime",
     {kCam0, kCam1},
     {kCam1, kCam0},
     Names{"rec_0001.avi", "rec_0001 (2).avi"},
     Names{}},
    {"OnlyTheSecondTwinNextTime",
     {kCam0, kCam1},
     {kCam1},
     Names{"rec_0001.avi", "rec_0001 (2).avi"},
     Names{}},
};
SDCB_NAMED_CASES(TwinsOverTwoRuns, twoRunCases);

TEST(RemovedFiles, AreFetchedAgainUnderTheirOwnNamesOnly) {
  // After the first run camera 0 holds rec_0001.avi and camera 1 holds rec_0001 (2).avi. Each
  // removal turns only that row's decision into Refetch under its own recorded name, whatever the
  // listing order.
  Folder folder;
  folder.run({kCam0, kCam1});
  folder.remove("rec_0001.avi");
  EXPECT_EQ(folder.run({kCam0, kCam1}), Names{"rec_0001.avi"});
  folder.remove("rec_0001 (2).avi");
  // Camera 0's row keeps its name even when camera 1's is listed first.
  EXPECT_EQ(folder.run({kCam1, kCam0}), Names{"rec_0001 (2).avi"});
  EXPECT_EQ(folder.recordOf(kCam0.entry).localName, "rec_0001.avi");
  EXPECT_EQ(folder.recordOf(kCam1.entry).localName, "rec_0001 (2).avi");
}

TEST(ForeignFiles, AreAdoptedOnlyWithoutATwinAndNeverReplaced) {
  // Alone, a foreign 500-byte file is adopted. With a twin listed it is not adopted, and because
  // its name stays reserved both entries get (2) and (3). At another length it is left untouched
  // and the entry gets (2).
  Folder alone;
  alone.putForeign("rec_0001.avi", 500);
  EXPECT_EQ(alone.run({kCam0}), Names{});
  EXPECT_EQ(alone.recordOf(kCam0.entry).localName, "rec_0001.avi");

  Folder twins;
  twins.putForeign("rec_0001.avi", 500);
  EXPECT_EQ(twins.run({kCam0, kCam1}), (Names{"rec_0001 (2).avi", "rec_0001 (3).avi"}));
  EXPECT_EQ(twins.run({kCam0, kCam1}), Names{});

  Folder otherLength;
  otherLength.putForeign("rec_0001.avi", 123);
  EXPECT_EQ(otherLength.run({kCam0}), Names{"rec_0001 (2).avi"});
  EXPECT_EQ(otherLength.run({kCam0}), Names{});
}

} // namespace
} // namespace sdcb
