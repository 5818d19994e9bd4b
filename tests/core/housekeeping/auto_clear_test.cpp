/*
 * Tests the housekeeping that clears one dated subfolder of the download folder, together with the
 * day helpers it relies on. dayStamp gives the folder's name for a day, daysBefore counts back
 * across months and years, and withTrailingDelimiter ends a folder text with a separator. The
 * AutoClear fixture creates a fresh temporary tree holding downloads/20150414 and one file beside
 * it that must survive every clear. It restores the current directory afterwards, because
 * clearDatedFolder changes it. Each test checks the outcome's folderFound, removed and error
 * fields, what is left on disk, and where the current directory ended up.
 */
#include "core/housekeeping/auto_clear.h"
#include "support/files.h"
#include "support/permission_bits.h"

#include <gtest/gtest.h>

#include "core/settings/path_delimiter.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace sdcb {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

TEST(DayStamp, IsYearMonthDayWithoutSeparators) {
  // The year is padded to four digits, so year 987 is written as 0987.
  const std::pair<year_month_day, const char*> cases[] = {{2015y / April / 14, "20150414"},
                                                          {1901y / December / 31, "19011231"},
                                                          {year{987} / January / 2, "09870102"}};
  for (const auto& [day, stamp] : cases)
    EXPECT_EQ(dayStamp(day), stamp);
}

TEST(DaysBefore, CrossesMonthYearAndLeapDay) {
  struct Case {
    year_month_day today;
    int days;
    year_month_day before;
  };
  // 2016 is a leap year: March 1 minus one day gives February 29, and 365 days before December 31
  // gives January 1 of the same year.
  const Case cases[] = {{2015y / April / 14, 5, 2015y / April / 9},
                        {2015y / March / 1, 1, 2015y / February / 28},
                        {2016y / March / 1, 1, 2016y / February / 29},
                        {2015y / January / 5, 5, 2014y / December / 31},
                        {2016y / December / 31, 365, 2016y / January / 1}};
  for (const auto& [today, days, before] : cases)
    EXPECT_EQ(daysBefore(today, days), before) << days;
}

// The system's own separator is added: "\" on Windows, where "/" ends a folder as well.
TEST(TrailingDelimiter, IsAddedOnlyWhenMissing) {
  const std::string added(1, kPathDelimiter);
  // An empty text becomes just the separator, and a text already ending in "/" is left as it is on
  // every system.
  const std::pair<std::string, std::string> cases[] = {{"", added},
                                                       {"/", "/"},
                                                       {"/data/dl", "/data/dl" + added},
                                                       {"/data/dl/", "/data/dl/"},
                                                       {"dl", "dl" + added},
                                                       {"C:\\dl", "C:\\dl" + added}};
  for (const auto& [folder, expected] : cases)
    EXPECT_EQ(withTrailingDelimiter(folder), expected);
  // These checks apply only where the separator is a backslash; the multibyte UTF-8 bytes in the
  // second path must pass through unchanged.
  if (kPathDelimiter == '\\') {
    EXPECT_EQ(withTrailingDelimiter("C:\\dl\\"), "C:\\dl\\");
    EXPECT_EQ(withTrailingDelimiter("C:\\Users\\J\xC3\xBCrgen"), "C:\\Users\\J\xC3\xBCrgen\\");
  }
}

class AutoClear : public testing::Test {
protected:
  static constexpr const char* kStamp = "20150414";

  // Saves the current directory so TearDown can return to it after a test has moved it.
  void SetUp() override {
    m_startDirectory = fs::current_path();
    // A folder of its own, made anew (a name already taken means another try).
    std::random_device random;
    // create_directory returns false when the name already exists, so a clash just leads to
    // another random name; after 16 failed attempts m_root stays empty and the assertion below
    // stops the test.
    for (int attempt = 0; attempt < 16 && m_root.empty(); ++attempt) {
      const fs::path candidate =
          fs::temp_directory_path() / ("auto_clear_test." + std::to_string(random()));
      if (fs::create_directory(candidate)) m_root = candidate;
    }
    ASSERT_FALSE(m_root.empty());
    m_download = m_root / "downloads";
    m_dated = m_download / kStamp;
    // Creates the download folder and the dated folder in one call.
    fs::create_directories(m_dated);
    // This file sits beside the dated folder and is checked afterwards to show that clearing never
    // reaches past it.
    ASSERT_TRUE(writeFile(m_download / "kept_download.avi", "bytes"));
  }
  void TearDown() override {
    // Steps out of the tree before deleting it, since a test may have left the current directory
    // inside it; the error_code overload keeps cleanup from throwing.
    fs::current_path(m_startDirectory);
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
  }

  // The download folder in text form with a trailing "/", as clearDatedFolder receives it.
  std::string downloadText() const { return m_download.string() + "/"; }
  // Sorted, so the comparisons do not depend on the order in which the directory lists its
  // entries.
  std::vector<std::string> datedEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_dated))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path m_startDirectory;
  fs::path m_root;
  fs::path m_download;
  fs::path m_dated;
};

TEST_F(AutoClear, OrdinaryFilesGoThenTheFolderAndTheDownloadFolderIsCurrent) {
  ASSERT_TRUE(writeFile(m_dated / "a.avi", "bytes"));
  ASSERT_TRUE(writeFile(m_dated / "b.jpg", "bytes"));
  const auto outcome = clearDatedFolder(downloadText(), kStamp);
  EXPECT_TRUE(outcome.folderFound);
  EXPECT_TRUE(outcome.removed);
  EXPECT_EQ(outcome.error, "");
  EXPECT_FALSE(fs::exists(m_dated));
  EXPECT_TRUE(fs::exists(m_download / "kept_download.avi"));
  EXPECT_EQ(fs::current_path(), m_download);
}

// make creates an entry named "keep" in the dated folder; outside is a file beyond that folder
// that a link may point to.
struct KeptEntry {
  const char* name;
  std::function<void(const fs::path& dated, const fs::path& outside)> make;
};

class AutoClearKeeps : public AutoClear, public testing::WithParamInterface<KeptEntry> {};

// The ordinary file goes, the kept entry stays, so the folder is not removed; no error is reported
// and the outside file is untouched.
TEST_P(AutoClearKeeps, TheEntryAndTheFolderButDeletesTheOtherFiles) {
  ASSERT_TRUE(writeFile(m_dated / "a.avi", "bytes"));
  ASSERT_TRUE(writeFile(m_root / "outside.txt", "bytes"));
  GetParam().make(m_dated, m_root / "outside.txt");
  const auto outcome = clearDatedFolder(downloadText(), kStamp);
  EXPECT_TRUE(outcome.folderFound);
  EXPECT_FALSE(outcome.removed);
  EXPECT_EQ(outcome.error, "");
  EXPECT_EQ(datedEntries(), std::vector<std::string>{"keep"});
  EXPECT_TRUE(fs::exists(m_root / "outside.txt"));
  EXPECT_EQ(fs::current_path(), m_download);
}

// Kept entries are a read-only file, a subfolder with a file inside it, a link to a file outside,
// and a link that leads nowhere.
std::vector<KeptEntry> keptEntries() {
  std::vector<KeptEntry> entries{
      KeptEntry{"ReadOnlyFile",
                [](const fs::path& dated, const fs::path&) {
                  ASSERT_TRUE(writeFile(dated / "keep", "x"));
                  fs::permissions(dated / "keep", fs::perms::owner_read | fs::perms::group_read);
                }},
      KeptEntry{"SubFolder",
                [](const fs::path& dated, const fs::path&) {
                  fs::create_directory(dated / "keep");
                  ASSERT_TRUE(writeFile(dated / "keep" / "inner.avi", "x"));
                }},
      KeptEntry{"LinkToAFile",
                [](const fs::path& dated, const fs::path& outside) {
                  fs::create_symlink(outside, dated / "keep");
                }},
      KeptEntry{"DanglingLink",
                [](const fs::path& dated, const fs::path&) {
                  fs::create_symlink("nowhere", dated / "keep");
                }},
  };
#ifndef _WIN32
  // Named pipes exist only off Windows, so this case is added only there.
  entries.push_back(KeptEntry{"Fifo", [](const fs::path& dated, const fs::path&) {
                                ASSERT_EQ(::mkfifo((dated / "keep").c_str(), 0600), 0);
                              }});
#endif
  return entries;
}

INSTANTIATE_TEST_SUITE_P(Entries, AutoClearKeeps, testing::ValuesIn(keptEntries()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AutoClear, NamesBeginningWithADotStay) {
  ASSERT_TRUE(writeFile(m_dated / ".hidden", "bytes"));
  fs::create_directory(m_dated / ".folder");
  ASSERT_TRUE(writeFile(m_dated / "a.avi", "bytes"));
  const auto outcome = clearDatedFolder(downloadText(), kStamp);
  EXPECT_FALSE(outcome.removed);
  EXPECT_EQ(datedEntries(), (std::vector<std::string>{".folder", ".hidden"}));
}

TEST_F(AutoClear, MissingFolderChangesNothing) {
  // No folder exists for this stamp, so nothing happens and the current directory does not move.
  const auto outcome = clearDatedFolder(downloadText(), "20150413");
  EXPECT_FALSE(outcome.folderFound);
  EXPECT_FALSE(outcome.removed);
  EXPECT_EQ(outcome.error, "");
  EXPECT_EQ(fs::current_path(), m_startDirectory);
}

TEST_F(AutoClear, FileInPlaceOfTheFolderIsLeftAlone) {
  // A regular file with the dated name does not count as the folder and is not deleted.
  fs::remove(m_dated);
  ASSERT_TRUE(writeFile(m_dated, "bytes"));
  const auto outcome = clearDatedFolder(downloadText(), kStamp);
  EXPECT_FALSE(outcome.folderFound);
  EXPECT_TRUE(fs::is_regular_file(m_dated));
}

TEST_F(AutoClear, StampThatIsNoPlainNameNeverReachesTheDownloadFolder) {
  // Each of these stamps would resolve to the download folder or to its parent, so none of them
  // may count as a dated folder.
  for (const char* stamp : {"", ".", "..", "../downloads"}) {
    EXPECT_FALSE(clearDatedFolder(downloadText(), stamp).folderFound) << stamp;
    EXPECT_TRUE(fs::exists(m_download / "kept_download.avi")) << stamp;
  }
}

TEST_F(AutoClear, RelativeDownloadFolderIsTakenFromTheCurrentDirectory) {
  ASSERT_TRUE(writeFile(m_dated / "a.avi", "bytes"));
  // From the root, "downloads/" resolves to the fixture's download folder.
  fs::current_path(m_root);
  const auto outcome = clearDatedFolder("downloads/", kStamp);
  EXPECT_TRUE(outcome.removed);
  EXPECT_EQ(outcome.error, "");
  EXPECT_EQ(fs::current_path(), m_download);
}

// A dated folder that is a link may lead anywhere, the download folder itself included: the
// files behind it must survive, and so must the link.
TEST_F(AutoClear, LinkInPlaceOfTheFolderIsLeftAloneWithWhatItLeadsTo) {
  fs::remove(m_dated);
  fs::create_directory(m_root / "elsewhere");
  ASSERT_TRUE(writeFile(m_root / "elsewhere" / "a.avi", "bytes"));
  // One link leads out of the tree and one leads back to the download folder itself; in both cases
  // the number of entries behind the link must stay the same.
  const std::pair<const char*, fs::path> links[] = {{"../elsewhere", m_root / "elsewhere"},
                                                    {".", m_download}};
  for (const auto& [target, folder] : links) {
    fs::remove(m_dated);
    fs::create_directory_symlink(target, m_dated);
    const auto before = std::distance(fs::directory_iterator(folder), {});
    const auto outcome = clearDatedFolder(downloadText(), kStamp);
    EXPECT_FALSE(outcome.folderFound) << target;
    EXPECT_FALSE(outcome.removed) << target;
    EXPECT_EQ(outcome.error, "") << target;
    EXPECT_TRUE(fs::is_symlink(m_dated)) << target;
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), before) << target;
    EXPECT_EQ(fs::current_path(), m_startDirectory) << target;
  }
  EXPECT_TRUE(fs::exists(m_root / "elsewhere" / "a.avi"));
  EXPECT_TRUE(fs::exists(m_download / "kept_download.avi"));
}

// The download folder itself is the user's choice and may be a link; its dated folder is real.
TEST_F(AutoClear, DownloadFolderReachedThroughALinkIsClearedAsUsual) {
  ASSERT_TRUE(writeFile(m_dated / "a.avi", "bytes"));
  // The download folder reached through a link is still cleared, and the current directory ends up
  // in the real folder.
  fs::create_directory_symlink(m_download, m_root / "linked");
  const auto outcome = clearDatedFolder((m_root / "linked").string() + "/", kStamp);
  EXPECT_TRUE(outcome.folderFound);
  EXPECT_TRUE(outcome.removed);
  EXPECT_FALSE(fs::exists(m_dated));
  EXPECT_TRUE(fs::exists(m_download / "kept_download.avi"));
  EXPECT_EQ(fs::current_path(), m_download);
}

TEST_F(AutoClear, FolderThatCannotBeEnteredGivesTheErrorText) {
  ASSERT_TRUE(writeFile(m_dated / "a.avi", "bytes"));
  // Without the execute bit the folder cannot be entered.
  fs::permissions(m_dated, fs::perms::owner_read | fs::perms::owner_write);
  // The permission-bits object lives only inside this lambda, so it is gone before the outcome is
  // checked.
  const auto outcome = [&] {
    const PermissionBitsApply asAnyUser;
    EXPECT_TRUE(asAnyUser.active());
    return clearDatedFolder(downloadText(), kStamp);
  }();
  EXPECT_TRUE(outcome.folderFound);
  EXPECT_EQ(outcome.error, "cannot change the current directory to " + downloadText() + kStamp +
                               ": Permission denied");
  EXPECT_EQ(fs::current_path(), m_startDirectory);
  // Restores full rights so the file can be checked and TearDown can delete the tree.
  fs::permissions(m_dated, fs::perms::owner_all);
  EXPECT_TRUE(fs::exists(m_dated / "a.avi"));
}

} // namespace
} // namespace sdcb
