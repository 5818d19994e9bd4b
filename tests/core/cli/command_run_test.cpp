/*
 * Tests how run settings are built from a settings text plus command options, and how card entries
 * are chosen by date range. runSettings reads the [IP_Cam] section, falls back to defaults for
 * missing or rejected values, and then lets any option that was set replace the file's value.
 * selectEntries takes a list of entry paths, a listing mode and optional bounds, and returns the
 * indices of the matching entries in list order. The timed cases go through parseCommandLine with
 * a fixed today and then entryRange, so a range typed on the command line reaches the selection
 * exactly as a run would use it.
 */
#include "core/cli/command_run.h"
#include "core/server/key_pin.h"

#include "support/named_cases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sdcb {
namespace {

using namespace std::chrono;

// Builds a calendar date from plain numbers so the case tables below stay short.
constexpr year_month_day ymd(int y, unsigned m, unsigned d) {
  return year_month_day{year{y}, month{m}, day{d}};
}

TEST(RunSettings, AreTheValuesTheWindowWouldShow) {
  // The text uses CRLF line ends and a password containing '@', ':' and '/', so reading must drop
  // the '\r' and must not split the value at any of those characters.
  const RunSettings run = runSettings("[IP_Cam]\r\nURL=10.0.0.7:8080\r\nUserName=owner\r\n"
                                      "Password=p@ss:w/rd\r\nDirectory=/srv/cam\r\nAVIJPG=1\r\n"
                                      "Cam0=0\r\nCam1=1\r\nCam2=x\r\nCam3=0\r\n",
                                      {});
  EXPECT_EQ(run.url, "10.0.0.7:8080");
  EXPECT_EQ(run.user, "owner");
  EXPECT_EQ(run.password, "p@ss:w/rd");
  EXPECT_EQ(run.directory, "/srv/cam");
  // AVIJPG=1 selects the snapshot listing.
  EXPECT_EQ(run.mode, ListingMode::Jpg);
  // A value that is no number falls back to the key's default, as in the window.
  EXPECT_EQ(run.cameras, (std::array{false, true, true, false}));
}

TEST(RunSettings, TakeTheTransferKeysInTheEnginesUnits) {
  // A pin derived from a 32-byte key, in the text form that TrustedKey is expected to hold.
  const std::string pin = keyPin(std::string(32, '\x01'));
  const RunSettings run =
      runSettings("[IP_Cam]\nConnections=3\nMaxRate=250\nTrustedKey=" + pin + "\n", {});
  EXPECT_EQ(run.connections, 3);
  // MaxRate is read in units of 1024 bytes: 250 becomes 256000 bytes.
  EXPECT_EQ(run.maxRateBytes, 250 * 1024);
  EXPECT_EQ(run.trustedKey, pin);
  // Values the window would not take are not taken here either.
  const RunSettings bad = runSettings("[IP_Cam]\nConnections=8\nMaxRate=-2\nTrustedKey=x\n", {});
  // Connections=8 is rejected and falls back to 1, MaxRate=-2 becomes 0 (no cap), and a TrustedKey
  // that is no valid pin is dropped to empty.
  EXPECT_EQ(bad.connections, 1);
  EXPECT_EQ(bad.maxRateBytes, 0);
  EXPECT_EQ(bad.trustedKey, "");
}

TEST(RunSettings, MissingKeysGiveTheDefaultsAndAMissingFolderIsLeftToTheCaller) {
  // Empty text has no [IP_Cam] section, so every field takes its default.
  const RunSettings run = runSettings("", {});
  EXPECT_EQ(run.url, "192.168.0.100");
  EXPECT_EQ(run.user, "admin");
  EXPECT_EQ(run.mode, ListingMode::Avi);
  EXPECT_EQ(run.cameras, (std::array{true, true, true, true}));
  EXPECT_EQ(run.connections, 1);
  EXPECT_EQ(run.maxRateBytes, 0);
  EXPECT_EQ(run.trustedKey, "");
  EXPECT_EQ(run.directory, std::nullopt);
  // Present but empty is the user's choice, not a missing key.
  EXPECT_EQ(runSettings("[IP_Cam]\nDirectory=\n", {}).directory, "");
}

TEST(RunSettings, OptionsOverrideTheFile) {
  CommandOptions options;
  options.listingMode = ListingMode::Avi;
  options.cameras = std::array{false, false, false, true};
  options.into = "/tmp/today";
  options.connections = 2;
  options.limitRateBytes = 0;
  options.trustKey = keyPin(std::string(32, '\x02'));
  // The file's AVIJPG=1, Cam3=0, Connections=4, MaxRate=64 and TrustedKey all differ from the
  // options, so the checks pass only if the options win; URL has no option, so the file's "host"
  // stays.
  const RunSettings run = runSettings("[IP_Cam]\nAVIJPG=1\nCam3=0\nDirectory=/srv/cam\nURL=host\n"
                                      "Connections=4\nMaxRate=64\nTrustedKey=" +
                                          keyPin(std::string(32, '\x03')) + "\n",
                                      options);
  EXPECT_EQ(run.connections, 2);
  EXPECT_EQ(run.maxRateBytes, 0); // no cap asked for, whatever the file says
  EXPECT_EQ(run.trustedKey, *options.trustKey);
  EXPECT_EQ(run.mode, ListingMode::Avi);
  EXPECT_EQ(run.cameras, (std::array{false, false, false, true}));
  EXPECT_EQ(run.directory, "/tmp/today");
  EXPECT_EQ(run.url, "host");
}

// Recording paths carry their day in the folder name and their time in the file name; entry 2
// (00:00:00) and entry 3 (23:59:59) sit at the two edges of June 9, and entry 4 has no date at
// all.
const TextList recordings = {
    "/mnt/sd/2024_06_07/0/ch0_20240607_101010.avi", // 0
    "/mnt/sd/2024_06_08/1/ch1_20240608_101010.avi", // 1
    "/mnt/sd/2024_06_09/0/ch0_20240609_000000.avi", // 2
    "/mnt/sd/2024_06_09/3/ch3_20240609_235959.avi", // 3
    "/mnt/sd/nodate.avi",                           // 4
    "/mnt/sd/2024_06_10/2/ch2_20240610_080000.avi", // 5
};
// Snapshot paths carry both day and time in the file name itself, not in a folder.
const TextList snapshots = {
    "/mnt/sd/snapshort/chn1_2024_06_08_101010.jpg", // 0
    "/mnt/sd/snapshort/chn2_2024_06_09_101010.jpg", // 1
    "/mnt/sd/snapshort/chn4_2024_06_10_101010.jpg", // 2
};

// One selection case; expected holds indices into *entries, in list order.
struct SelectCase {
  const char* name;
  const TextList* entries;
  ListingMode mode;
  std::optional<year_month_day> from;
  std::optional<year_month_day> to;
  std::vector<std::size_t> expected;
};

class SelectEntries : public testing::TestWithParam<SelectCase> {};

TEST_P(SelectEntries, TakesTheEntriesOfTheRangeInListOrder) {
  const SelectCase& c = GetParam();
  EXPECT_EQ(selectEntries(*c.entries, c.mode, c.from, c.to), c.expected);
}

// Bounds are whole days and both are inclusive; once either bound is given, the undated entry 4 is
// left out, as OpenStart and OpenEnd show.
const SelectCase selectCases[] = {
    // Without a range, entries without a date come along too.
    {"NoRangeTakesEverything",
     &recordings,
     ListingMode::Avi,
     std::nullopt,
     std::nullopt,
     {0, 1, 2, 3, 4, 5}},
    {"OneDayFromMidnightToMidnight",
     &recordings,
     ListingMode::Avi,
     ymd(2024, 6, 9),
     ymd(2024, 6, 9),
     {2, 3}},
    {"BothEndsIncluded",
     &recordings,
     ListingMode::Avi,
     ymd(2024, 6, 8),
     ymd(2024, 6, 10),
     {1, 2, 3, 5}},
    {"OpenEnd", &recordings, ListingMode::Avi, ymd(2024, 6, 9), std::nullopt, {2, 3, 5}},
    {"OpenStart", &recordings, ListingMode::Avi, std::nullopt, ymd(2024, 6, 8), {0, 1}},
    {"NoDayOfTheCard", &recordings, ListingMode::Avi, ymd(2024, 7, 1), std::nullopt,
     std::vector<std::size_t>{}},
    {"SnapshotsByTheirOwnDate",
     &snapshots,
     ListingMode::Jpg,
     ymd(2024, 6, 9),
     ymd(2024, 6, 10),
     {1, 2}},
};
SDCB_NAMED_CASES(SelectEntries, selectCases);

// The command line's range, times of day included, as a run selects with it.
struct TimedSelectCase {
  const char* name;
  std::vector<std::string> args;
  const TextList* entries;
  ListingMode mode;
  std::vector<std::size_t> expected;
};

class TimedSelection : public testing::TestWithParam<TimedSelectCase> {};

TEST_P(TimedSelection, TakesTheEntriesBetweenTheInstantsAsked) {
  const TimedSelectCase& c = GetParam();
  // Today is fixed at 2024-06-10, so "today" in an argument always means that day and the results
  // do not depend on the clock.
  const ParsedCommand parsed = parseCommandLine(c.args, ymd(2024, 6, 10));
  ASSERT_EQ(parsed.error, "");
  // entryRange turns the parsed options into the bounds this overload of selectEntries takes.
  EXPECT_EQ(selectEntries(*c.entries, c.mode, entryRange(parsed.options)), c.expected);
}

// A bound given to the minute covers that whole minute: 23:59 to 23:59 takes the entry at
// 23:59:59, and todayT08:00 still takes entry 5 at 08:00:00. From 2024-06-08T10:10:11 leaves out
// entry 1 at 10:10:10, and 10:11 leaves out snapshot 0 at 10:10:10. The "--to=" form is accepted
// alongside "--to" followed by its value.
const TimedSelectCase timedSelectCases[] = {
    {"TheLastMinuteOfADay",
     {"--list", "--from", "2024-06-09T23:59", "--to", "2024-06-09T23:59"},
     &recordings,
     ListingMode::Avi,
     {3}},
    {"MidnightToTheSecond",
     {"--list", "--from", "2024-06-09T00:00:00", "--to=2024-06-09T00:00:00"},
     &recordings,
     ListingMode::Avi,
     {2}},
    {"FromATimeToAWholeDay",
     {"--list", "--from", "2024-06-08T10:10:11", "--to", "2024-06-10"},
     &recordings,
     ListingMode::Avi,
     {2, 3, 5}},
    {"UpToATimeOfToday",
     {"--list", "--to", "todayT08:00"},
     &recordings,
     ListingMode::Avi,
     {0, 1, 2, 3, 5}},
    {"SnapshotsAroundTheirTime",
     {"--list", "--snapshots", "--from", "2024-06-09T10:10", "--to", "2024-06-10T10:10"},
     &snapshots,
     ListingMode::Jpg,
     {1, 2}},
    {"SnapshotsAfterTheirTime",
     {"--list", "--snapshots", "--from", "2024-06-08T10:11"},
     &snapshots,
     ListingMode::Jpg,
     {1, 2}},
    {"WholeDaysAsTheWindowTicks",
     {"--list", "--from", "2024-06-09", "--to", "2024-06-09"},
     &recordings,
     ListingMode::Avi,
     {2, 3}},
};
SDCB_NAMED_CASES(TimedSelection, timedSelectCases);

} // namespace
} // namespace sdcb
