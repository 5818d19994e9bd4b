/*
 * Tests entryTime, which reads the time of day that follows an entry's own date in its file name,
 * and entryInRange, which tests an entry against an EntryRange. Each end of a range is optional
 * and holds a day with an optional time. Cases are named tables registered through
 * SDCB_NAMED_CASES. The recording and snapshot helpers build card paths for chosen December 2026
 * days and times, and the fixed ranges cover one afternoon, a span of three days, days alone, and
 * ranges open at one end.
 */
#include "core/selection/time_range.h"

#include "support/named_cases.h"

#include <gtest/gtest.h>

#include <string>

namespace sdcb {
namespace {

using namespace std::chrono;
using enum ListingMode;

constexpr seconds hms(int h, int m, int s = 0) {
  return hours{h} + minutes{m} + seconds{s};
}

struct TimeCase {
  const char* name;
  std::string entry;
  ListingMode mode;
  std::optional<seconds> expected;
};

class EntryTime : public testing::TestWithParam<TimeCase> {};

TEST_P(EntryTime, IsReadRightAfterTheEntrysDate) {
  EXPECT_EQ(entryTime(GetParam().entry, GetParam().mode), GetParam().expected);
}

// A time counts only when it sits in the name right after the entry's own day, after an underscore
// or hyphen. It must be six digits or underscored pairs, with an hour below 24 and minute and
// second below 60. For example, ch1_20261210_143015 in folder 2026_12_10 gives 14:30:15, while
// 20261211 in that folder, or seven digits, give nothing.
const TimeCase timeCases[] = {
    {"Recording", "/mnt/sd/2026_12_10/1/ch1_20261210_143015.avi", Avi, hms(14, 30, 15)},
    {"RecordingCutWithTrailingText", "/mnt/sd/2026_12_10/1/ch1_20261210_143015.avi s", Avi,
     hms(14, 30, 15)},
    {"RecordingNamedByItsDayAlone", "/mnt/sd/2015_04_13/0/20150413_235900_0.avi", Avi,
     hms(23, 59, 0)},
    {"RecordingWithUnderscoredTime", "/mnt/sd/2024_05_01/2/C2_2024_05_01_12_30_45.avi", Avi,
     hms(12, 30, 45)},
    {"Snapshot", "/mnt/sd/snapshort/chn2_2026_12_10_000000.jpg", Jpg, hms(0, 0, 0)},
    {"SnapshotWithUnderscoredTimeAndCounter", "/mnt/sd/snapshort/chn1_2015_04_13_23_59_59_0001.jpg",
     Jpg, hms(23, 59, 59)},
    {"SnapshotWithAHyphen", "/mnt/sd/snapshort/chn3_2026_12_10-081500.jpg", Jpg, hms(8, 15, 0)},
    // The time must follow the entry's own day: another day in the name places nothing.
    {"RecordingNamedByTheNextDay", "/mnt/sd/2026_12_10/1/ch1_20261211_000010.avi", Avi,
     std::nullopt},
    {"NoTime", "/mnt/sd/2026_12_10/1/rec_0001.avi", Avi, std::nullopt},
    {"DateButNoSeparator", "/mnt/sd/2026_12_10/1/ch1_20261210143015.avi", Avi, std::nullopt},
    {"HourOutOfRange", "/mnt/sd/2026_12_10/1/ch1_20261210_243015.avi", Avi, std::nullopt},
    {"MinuteOutOfRange", "/mnt/sd/2026_12_10/1/ch1_20261210_146015.avi", Avi, std::nullopt},
    {"SecondOutOfRange", "/mnt/sd/2026_12_10/1/ch1_20261210_143060.avi", Avi, std::nullopt},
    {"SevenDigits", "/mnt/sd/2026_12_10/1/ch1_20261210_1430151.avi", Avi, std::nullopt},
    {"FiveDigits", "/mnt/sd/2026_12_10/1/ch1_20261210_14301.avi", Avi, std::nullopt},
    {"TimeInTheFolderNotTheName", "/mnt/sd/2026_12_10/20261210_143015/x.avi", Avi, std::nullopt},
    {"SnapshotInRecordingMode", "/mnt/sd/snapshort/chn2_2026_12_10_143015.jpg", Avi, std::nullopt},
    {"NotACardPath", "/tmp/ch1_20261210_143015.avi", Avi, std::nullopt},
};
SDCB_NAMED_CASES(EntryTime, timeCases);

constexpr year_month_day kDay10{year{2026}, December, day{10}};
constexpr year_month_day kDay11{year{2026}, December, day{11}};
constexpr year_month_day kDay12{year{2026}, December, day{12}};

// recording("10", "140000") gives /mnt/sd/2026_12_10/1/ch1_20261210_140000.avi, the form the
// EntryTime table shows being read.
std::string recording(const char* day, const char* time) {
  return std::string("/mnt/sd/2026_12_") + day + "/1/ch1_202612" + day + "_" + time + ".avi";
}
// snapshot("12", "055959") gives /mnt/sd/snapshort/chn2_2026_12_12_055959.jpg, to be read in Jpg
// mode.
std::string snapshot(const char* day, const char* time) {
  return std::string("/mnt/sd/snapshort/chn2_2026_12_") + day + "_" + time + ".jpg";
}

// The incident window of the manual: one afternoon's quarter of an hour.
const EntryRange kIncident{RangeEnd{kDay10, hms(14, 0)}, RangeEnd{kDay10, hms(14, 45, 59)}};
// From 22:00 on the 10th to 06:00 on the 12th, so the 11th lies wholly inside.
const EntryRange kAcrossDays{RangeEnd{kDay10, hms(22, 0)}, RangeEnd{kDay12, hms(6, 0)}};
// Ends without a time take whole days, from the start of the 10th through the last second of the
// 11th.
const EntryRange kDaysOnly{RangeEnd{kDay10}, RangeEnd{kDay11}};
const EntryRange kFromOnly{RangeEnd{kDay10, hms(14, 0)}, std::nullopt};
const EntryRange kToOnly{std::nullopt, RangeEnd{kDay10, hms(14, 0)}};

struct RangeCase {
  const char* name;
  std::string entry;
  ListingMode mode;
  EntryRange range;
  bool in;
};

class InRange : public testing::TestWithParam<RangeCase> {};

TEST_P(InRange, ComparesDateAndTimeWithBothEndsIncluded) {
  const RangeCase& c = GetParam();
  EXPECT_EQ(entryInRange(c.entry, c.mode, c.range), c.in);
}

// Both ends include their exact second, so 14:45:59 is in and 14:46:00 is out. An entry without a
// time is in on a day strictly between the ends, or when the ends carry no time, but not on the
// day of an end that has a time. An entry without a date is in only when the range has no ends. A
// day such as 2026_02_30 never counts, even against an open start.
const RangeCase rangeCases[] = {
    {"AtTheFirstSecond", recording("10", "140000"), Avi, kIncident, true},
    {"JustBeforeTheStart", recording("10", "135959"), Avi, kIncident, false},
    {"AtTheLastSecond", recording("10", "144559"), Avi, kIncident, true},
    {"JustAfterTheEnd", recording("10", "144600"), Avi, kIncident, false},
    {"SnapshotInside", snapshot("10", "142000"), Jpg, kIncident, true},
    {"SnapshotAfter", snapshot("10", "150000"), Jpg, kIncident, false},
    {"SameTimeAnotherDay", recording("11", "142000"), Avi, kIncident, false},
    {"NoTimeOnAnEndsDay", "/mnt/sd/2026_12_10/1/rec_0001.avi", Avi, kIncident, false},
    {"LateOnTheFirstDay", recording("10", "230000"), Avi, kAcrossDays, true},
    {"EarlyOnTheFirstDay", recording("10", "210000"), Avi, kAcrossDays, false},
    {"AnyTimeOnADayBetween", recording("11", "120000"), Avi, kAcrossDays, true},
    {"NoTimeOnADayBetween", "/mnt/sd/2026_12_11/1/rec_0001.avi", Avi, kAcrossDays, true},
    {"EarlyOnTheLastDay", snapshot("12", "055959"), Jpg, kAcrossDays, true},
    {"LateOnTheLastDay", snapshot("12", "060001"), Jpg, kAcrossDays, false},
    {"DaysOnlyTakeTheWholeLastDay", recording("11", "235959"), Avi, kDaysOnly, true},
    {"DaysOnlyTakeNoTimeNames", "/mnt/sd/2026_12_10/1/rec_0001.avi", Avi, kDaysOnly, true},
    {"DaysOnlyEndWithTheirLastDay", recording("12", "000000"), Avi, kDaysOnly, false},
    {"FromOnlyLaterDay", recording("12", "000000"), Avi, kFromOnly, true},
    {"FromOnlyEarlier", recording("10", "135959"), Avi, kFromOnly, false},
    {"ToOnlyEarlierDay", snapshot("09", "235959"), Jpg, kToOnly, true},
    {"ToOnlyLater", snapshot("10", "140001"), Jpg, kToOnly, false},
    {"NoEndsTakeEverything", "/mnt/sd/nodate.avi", Avi, EntryRange{}, true},
    {"NoDateIsOutsideAnyRange", "/mnt/sd/nodate.avi", Avi, kDaysOnly, false},
    {"DayThatDoesNotExist", "/mnt/sd/2026_02_30/1/ch1_20260230_120000.avi", Avi, kToOnly, false},
};
SDCB_NAMED_CASES(InRange, rangeCases);

} // namespace
} // namespace sdcb
