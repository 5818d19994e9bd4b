/*
 * Tests date selection over a card listing. entryDate finds the yyyy_mm_dd text of an entry
 * according to its ListingMode. applyDateRange ticks the entries whose date lies in an inclusive
 * range and returns how many do. afterFromChanged and afterToChanged keep a pair of picker dates
 * in order. Each part runs as a named table through one parameterised test, and the range tests
 * share a single fixed listing.
 */
#include "core/selection/date_range.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sdcb {
namespace {

using namespace std::chrono;

// Recordings carry their date as a folder right below /mnt/sd. Snapshots carry it after a chnN_
// mark under /mnt/sd/snapshort. There are three days of each kind.
const std::string avi13 = "/mnt/sd/2015_04_13/0/20150413_235900_0.avi";
const std::string avi14 = "/mnt/sd/2015_04_14/1/20150414_101500_1.avi";
const std::string avi15 = "/mnt/sd/2015_04_15/2/20150415_080000_2.avi";
const std::string jpg13 = "/mnt/sd/snapshort/chn1_2015_04_13_23_59_00_0001.jpg";
const std::string jpg14 = "/mnt/sd/snapshort/chn2_2015_04_14_10_15_00_0002.jpg";
const std::string jpg15 = "/mnt/sd/snapshort/chn4_2015_04_15_08_00_00_0003.jpg";

struct DateCase {
  const char* name;
  std::string entry;
  ListingMode mode;
  const char* date; // nullptr: no date
};

class EntryDate : public testing::TestWithParam<DateCase> {};

TEST_P(EntryDate, IsTakenFromTheModesPlaceOrMissing) {
  const DateCase& c = GetParam();
  const auto date = entryDate(c.entry, c.mode);
  if (c.date == nullptr) {
    // gtest builds the message only when the check fails, which is when date holds a value, so
    // *date is never read on an empty optional.
    EXPECT_FALSE(date.has_value()) << *date;
  } else {
    ASSERT_TRUE(date.has_value());
    EXPECT_EQ(*date, c.date);
  }
}

// The 240 bytes plus the 8 of "/mnt/sd/" put the date at characters 248 to 257, so it straddles
// the 255-character cut that entryDate reads within.
const std::string padding(240, 'x');

// The card root may appear after other text, the first chn mark decides a snapshot's date, and a
// date cut short yields nothing. A "snapshort" text lying past the 255 cut does not stop a
// recording's date from being read.
const DateCase dateCases[] = {
    {"RecordingInAviMode", avi14, ListingMode::Avi, "2015_04_14"},
    {"SnapshotInJpgMode", jpg14, ListingMode::Jpg, "2015_04_14"},
    {"RecordingInJpgMode", avi14, ListingMode::Jpg, nullptr},
    {"SnapshotInAviMode", jpg14, ListingMode::Avi, nullptr},
    {"RecordingOffTheCard", "/mnt/usb/2015_04_14/1/a.avi", ListingMode::Avi, nullptr},
    {"SnapshotOffTheCard", "/mnt/usb/snapshort/chn1_2015_04_14_a.jpg", ListingMode::Jpg, nullptr},
    {"CardRootNotAtTheStart", "http://cam/mnt/sd/2015_04_14/1/a.avi", ListingMode::Avi,
     "2015_04_14"},
    {"SnapshotWithoutChannel", "/mnt/sd/snapshort/2015_04_14_a.jpg", ListingMode::Jpg, nullptr},
    {"FirstChannelMarkCounts", "/mnt/sd/snapshort/chn3_2015_04_14_chn1_2016_01_01.jpg",
     ListingMode::Jpg, "2015_04_14"},
    {"RecordingDateCutShort", "/mnt/sd/2015_04", ListingMode::Avi, nullptr},
    {"SnapshotDateCutShort", "/mnt/sd/snapshort/chn1_2015", ListingMode::Jpg, nullptr},
    {"LongEntryDateWithinTheFirst255", avi14 + std::string(300, 'x'), ListingMode::Avi,
     "2015_04_14"},
    {"DateCrossingThe255Cut", padding + "/mnt/sd/2015_04_14/1/a.avi", ListingMode::Avi, nullptr},
    {"SnapshotMarkPastThe255CutIsNotSeen", avi14 + padding + "snapshort", ListingMode::Avi,
     "2015_04_14"},
};

INSTANTIATE_TEST_SUITE_P(Table, EntryDate, testing::ValuesIn(dateCases),
                         [](const testing::TestParamInfo<DateCase>& info) {
                           return std::string(info.param.name);
                         });

// A listing as the list holds it: both kinds and an entry off the card, so each mode must pick.
const TextList listing = {
    avi13, avi14, avi15, jpg13, jpg14, jpg15, "/mnt/usb/2015_04_14/1/a.avi",
};

struct RangeCase {
  const char* name;
  ListingMode mode;
  const char* from;
  const char* to;
  std::string before; // one '0'/'1' per listing entry
  std::string after;
  std::size_t inRange;
};

class DateRange : public testing::TestWithParam<RangeCase> {};

TEST_P(DateRange, TicksTheEntriesInTheRangeOnly) {
  const RangeCase& c = GetParam();
  Ticks ticks;
  for (const char t : c.before) {
    ticks.push_back(t == '1' ? 1 : 0);
  }
  // The return counts entries in the range, not newly ticked ones:
  // TickedEntriesInTheRangeStayTicked returns 2 although one of the two was already ticked.
  EXPECT_EQ(applyDateRange(listing, ticks, c.mode, c.from, c.to), c.inRange);
  std::string after;
  for (const char t : ticks) {
    after += t != 0 ? '1' : '0';
  }
  EXPECT_EQ(after, c.after);
}

// Ticks are only ever added. In HandTicksOutsideTheRangeAreKept, 1010011 gains the second entry
// and becomes 1110011. A from later than to matches nothing instead of being swapped, and the
// entry off the card is never ticked.
const RangeCase rangeCases[] = {
    {"OneDayInAviMode", ListingMode::Avi, "2015_04_14", "2015_04_14", "0000000", "0100000", 1},
    {"OneDayInJpgMode", ListingMode::Jpg, "2015_04_14", "2015_04_14", "0000000", "0000100", 1},
    {"BothEndsBelongToTheRange", ListingMode::Avi, "2015_04_13", "2015_04_15", "0000000", "1110000",
     3},
    {"FromAfterToTicksNothing", ListingMode::Avi, "2015_04_15", "2015_04_13", "0000000", "0000000",
     0},
    {"RangeBesideTheListingTicksNothing", ListingMode::Jpg, "2016_01_01", "2016_12_31", "0000000",
     "0000000", 0},
    {"HandTicksOutsideTheRangeAreKept", ListingMode::Avi, "2015_04_14", "2015_04_14", "1010011",
     "1110011", 1},
    {"TickedEntriesInTheRangeStayTicked", ListingMode::Jpg, "2015_04_13", "2015_04_14", "0001000",
     "0001100", 2},
};

INSTANTIATE_TEST_SUITE_P(Table, DateRange, testing::ValuesIn(rangeCases),
                         [](const testing::TestParamInfo<RangeCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(DateRangeWalk, StopsAtTheShorterOfEntriesAndTicks) {
  // With two ticks for seven entries, only avi13 and avi14 are looked at. Both fall in 2015, so 2
  // comes back and the tick vector keeps its size of two.
  Ticks ticks(2, 0);
  EXPECT_EQ(applyDateRange(listing, ticks, ListingMode::Avi, "2015_01_01", "2015_12_31"), 2u);
  EXPECT_EQ(ticks, Ticks({1, 1}));
}

struct CouplingCase {
  const char* name;
  year_month_day from;
  year_month_day to;
  year_month_day fromAfterFromChanged;
  year_month_day toAfterFromChanged;
  year_month_day fromAfterToChanged;
  year_month_day toAfterToChanged;
};

class PickerCoupling : public testing::TestWithParam<CouplingCase> {};

TEST_P(PickerCoupling, KeepsFromNoLaterThanTo) {
  const CouplingCase& c = GetParam();
  const DatePair fromChanged = afterFromChanged({c.from, c.to});
  EXPECT_EQ(fromChanged.from, c.fromAfterFromChanged);
  EXPECT_EQ(fromChanged.to, c.toAfterFromChanged);
  const DatePair toChanged = afterToChanged({c.from, c.to});
  EXPECT_EQ(toChanged.from, c.fromAfterToChanged);
  EXPECT_EQ(toChanged.to, c.toAfterToChanged);
  // The other picker's own change finds the pair in order and leaves it.
  const DatePair again = afterToChanged(fromChanged);
  EXPECT_EQ(again.from, fromChanged.from);
  EXPECT_EQ(again.to, fromChanged.to);
}

constexpr year_month_day d(int y, unsigned m, unsigned day) {
  return year{y} / month{m} / std::chrono::day{day};
}

// When the pair is out of order, afterFromChanged keeps from and sets to equal to it, and
// afterToChanged keeps to and sets from equal to it. The year-end case shows that the comparison
// covers the year and not just month and day.
const CouplingCase couplingCases[] = {
    {"InOrderStaysAsItIs", d(2015, 4, 13), d(2015, 4, 15), d(2015, 4, 13), d(2015, 4, 15),
     d(2015, 4, 13), d(2015, 4, 15)},
    {"EqualDatesStay", d(2015, 4, 14), d(2015, 4, 14), d(2015, 4, 14), d(2015, 4, 14),
     d(2015, 4, 14), d(2015, 4, 14)},
    {"ToBeforeFromMovesTheOtherPicker", d(2015, 4, 15), d(2015, 4, 13), d(2015, 4, 15),
     d(2015, 4, 15), d(2015, 4, 13), d(2015, 4, 13)},
    {"AcrossTheYearEnd", d(2016, 1, 1), d(2015, 12, 31), d(2016, 1, 1), d(2016, 1, 1),
     d(2015, 12, 31), d(2015, 12, 31)},
};

INSTANTIATE_TEST_SUITE_P(Table, PickerCoupling, testing::ValuesIn(couplingCases),
                         [](const testing::TestParamInfo<CouplingCase>& info) {
                           return std::string(info.param.name);
                         });

} // namespace
} // namespace sdcb
