/*
 * Tests parseListing, which reads a camera's listing line by line. It returns the file entries of
 * the ticked cameras (Avi mode) or channels (Jpg mode), a storage label and an error text. A line
 * whose camera or channel character is not a digit stops the pass with a "not a valid integer
 * value" message, and entries found before it are kept. With the storage rule on, capacity and
 * free-space lines rewrite or extend the label, which is capped at kMaxPageLineLength.
 * countCaption formats the select-all caption.
 */
#include "listing/listing_parser.h"
#include "listing/page_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace sdcb {
namespace {

using Lines = std::vector<std::string>;
using Cameras = std::array<bool, 4>;

// The lines as a page body: one line end after each.
std::string body(const Lines& lines) {
  // Each line gets "\r\n", so the last line also ends in a line end.
  std::string text;
  for (const std::string& line : lines)
    text += line + "\r\n";
  return text;
}

constexpr Cameras kAll{true, true, true, true};
constexpr Cameras kNone{false, false, false, false};
const std::string kDesignLabel = "SD Capacity:";

// A recording line as the server writes it: "/mnt/" at 11, the camera digit at 30.
std::string avi(char camera) {
  return std::string("file.name=/mnt/sd/2024_05_01/") + camera + "/C" + camera +
         "_2024_05_01_12_30_45.avi";
}
std::string aviEntry(char camera) {
  // Dropping the 10 characters of "file.name=" leaves the entry from "/mnt/"; at 47 characters it
  // is shorter than the 49 an entry can hold, so it is kept whole.
  return avi(camera).substr(10);
}

std::string jpg(char channel) {
  return std::string("file.name=/mnt/sd/snapshort/chn") + channel + "_2024_05_01_12_30_45.jpg";
}
std::string jpgEntry(char channel) {
  // The 46 characters from "/mnt/" fit within the 68 a snapshot entry can hold.
  return jpg(channel).substr(10);
}

// The error quotes the offending character, or nothing when the line ends before it.
std::string notANumber(const std::string& text) {
  return "'" + text + "' is not a valid integer value";
}

TEST(ListingLine, AviEntryIsFortyNineCharactersFromMnt) {
  // 70 characters, "/mnt/" at 11, "2" at 30, trailing text inside the entry's length.
  const std::string line = "file.name=/mnt/sd/2024_05_01/2/C2_2024_05_01_12_30_45.avi size=1234567";
  ASSERT_EQ(line.size(), 70u);
  // The 49 characters from "/mnt/" run into the trailing text as far as " s".
  const std::string entry = "/mnt/sd/2024_05_01/2/C2_2024_05_01_12_30_45.avi s";

  // A single line is passed without going through body.
  const ListingResult ticked =
      parseListing({line}, ListingMode::Avi, {false, false, true, false}, false, kDesignLabel);
  EXPECT_EQ(ticked.entries, Lines{entry});
  EXPECT_EQ(ticked.error, "");

  const ListingResult unticked =
      parseListing({line}, ListingMode::Avi, {true, true, false, true}, false, kDesignLabel);
  EXPECT_EQ(unticked.entries, Lines{});
}

TEST(ListingLine, JpgEntryIsSixtyEightCharactersFromMnt) {
  // "/mnt/" starts at index 2, so 46 name characters plus 22 of the 40 '#' make the 68 kept.
  const std::string line =
      "x=/mnt/sd/snapshort/chn4_2024_05_01_12_30_45.jpg" + std::string(40, '#');
  const std::string entry = "/mnt/sd/snapshort/chn4_2024_05_01_12_30_45.jpg######################";
  ASSERT_EQ(entry.size(), 68u);
  EXPECT_EQ(parseListing({line}, ListingMode::Jpg, {false, false, false, true}, false, "").entries,
            Lines{entry});
}

struct ParseCase {
  const char* name;
  Lines lines;
  ListingMode mode;
  Cameras cameras;
  bool storageRule;
  std::string labelIn;
  Lines entries;
  std::string label;
  std::string error;
};

// Lets gtest print a failing case by its name instead of as raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) {
  *os << c.name;
}

class ParseListing : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseListing, ListsEntriesSetsLabelAndStopsAtBadDigits) {
  const ParseCase& c = GetParam();
  const ListingResult result =
      parseListing(body(c.lines), c.mode, c.cameras, c.storageRule, c.labelIn);
  EXPECT_EQ(result.entries, c.entries);
  EXPECT_EQ(result.label, c.label);
  EXPECT_EQ(result.error, c.error);
}

const std::string kShortAvi = "file.name=/mnt/sd/a.avi"; // ends before column 30
// "/mnt/" right at the start, then column 30 holds the given character.
std::string mntFirst(char column30) {
  return "/mnt/sd/2024_05_01/" + std::string(10, 'x') + column30;
}

// Only lines with lowercase "/mnt/" are files. In Avi mode, lines with lowercase "snapshort" are
// skipped, and digit 0-3 at column 30 lists that camera; any other digit lists nothing. In Jpg
// mode, only "snapshort" lines count, and the digit after the first "chn", or else the line's
// third character, picks channel 1-4. For the label, a capacity line replaces it. A free-space
// line adds ", free" plus the line's 15 characters from index 17: "storage.freespace=2" adds "=2".
// On one line, capacity then free both apply.
const ParseCase kParseCases[] = {
    // Recordings.
    {"AviListsTickedCamerasInPageOrder",
     {avi('3'), avi('1'), avi('0'), avi('2'), avi('1')},
     ListingMode::Avi,
     {true, true, false, true},
     false,
     kDesignLabel,
     {aviEntry('3'), aviEntry('1'), aviEntry('0'), aviEntry('1')},
     kDesignLabel,
     ""},
    {"AviListsDuplicatesAsOftenAsTheyOccur",
     {avi('2'), avi('2')},
     ListingMode::Avi,
     kAll,
     false,
     kDesignLabel,
     {aviEntry('2'), aviEntry('2')},
     kDesignLabel,
     ""},
    {"AviDigitSevenListsNothingAndGoesOn",
     {mntFirst('7'), mntFirst('4'), avi('0')},
     ListingMode::Avi,
     kAll,
     false,
     kDesignLabel,
     {aviEntry('0')},
     kDesignLabel,
     ""},
    {"AviDigitIsReadAtColumnThirtyWhereverMntIs",
     {std::string(29, 'x') + "1/mnt/a.avi", mntFirst('2')},
     ListingMode::Avi,
     {false, true, true, false},
     false,
     kDesignLabel,
     {"/mnt/a.avi", mntFirst('2')},
     kDesignLabel,
     ""},
    {"AviShortLineStopsThePassKeepingEarlierEntries",
     {avi('0'), kShortAvi, avi('1')},
     ListingMode::Avi,
     kAll,
     false,
     kDesignLabel,
     {aviEntry('0')},
     kDesignLabel,
     notANumber("")},
    {"AviLetterStopsThePassEvenForAnUntickedCamera",
     {avi('0'), mntFirst('a'), avi('0')},
     ListingMode::Avi,
     {true, false, false, false},
     false,
     kDesignLabel,
     {aviEntry('0')},
     kDesignLabel,
     notANumber("a")},
    {"AviStopsEvenWithNoCameraTicked",
     {avi('0'), mntFirst('$')},
     ListingMode::Avi,
     kNone,
     false,
     kDesignLabel,
     {},
     kDesignLabel,
     notANumber("$")},
    {"AviSkipsSnapshotLinesWithoutReadingThem",
     {jpg('1'), "/mnt/snapshort", avi('1')},
     ListingMode::Avi,
     kAll,
     false,
     kDesignLabel,
     {aviEntry('1')},
     kDesignLabel,
     ""},
    {"AviTakesUpperCaseSnapshotLinesAsRecordings",
     {"file.name=/mnt/sd/SNAPSHORT/x3"},
     ListingMode::Avi,
     kAll,
     false,
     kDesignLabel,
     {"/mnt/sd/SNAPSHORT/x3"},
     kDesignLabel,
     ""},
    {"LinesWithoutLowerCaseMntAreNoFiles",
     {"file.name=/MNT/sd/2024_05_01/1/a.avi", "file.name=/mnt_sd/2024_05_01/1/a.avi"},
     ListingMode::Avi,
     kAll,
     false,
     kDesignLabel,
     {},
     kDesignLabel,
     ""},
    // Snapshots.
    {"JpgListsTickedChannelsFromTheCharacterAfterChn",
     {jpg('1'), jpg('2'), jpg('3'), jpg('4'), jpg('2')},
     ListingMode::Jpg,
     {false, true, false, true},
     false,
     kDesignLabel,
     {jpgEntry('2'), jpgEntry('4'), jpgEntry('2')},
     kDesignLabel,
     ""},
    {"JpgChannelsZeroAndFiveListNothing",
     {jpg('0'), jpg('5'), jpg('9')},
     ListingMode::Jpg,
     kAll,
     false,
     kDesignLabel,
     {},
     kDesignLabel,
     ""},
    {"JpgLetterAfterChnStopsThePass",
     {jpg('1'), jpg('x'), jpg('2')},
     ListingMode::Jpg,
     kAll,
     false,
     kDesignLabel,
     {jpgEntry('1')},
     kDesignLabel,
     notANumber("x")},
    {"JpgWithoutChnTakesTheThirdCharacter",
     {"ab3/mnt/sd/snapshort/pic.jpg", "xx9/mnt/snapshort/CHN1.jpg"},
     ListingMode::Jpg,
     kAll,
     false,
     kDesignLabel,
     {"/mnt/sd/snapshort/pic.jpg"},
     kDesignLabel,
     ""},
    {"JpgWithoutChnStopsWhenTheThirdCharacterIsNoDigit",
     {jpg('3'), "file.name=/mnt/sd/snapshort/pic.jpg"},
     ListingMode::Jpg,
     kAll,
     false,
     kDesignLabel,
     {jpgEntry('3')},
     kDesignLabel,
     notANumber("l")},
    {"JpgUsesTheFirstChn",
     {"chn2 /mnt/sd/snapshort/chn3.jpg"},
     ListingMode::Jpg,
     {false, true, false, false},
     false,
     kDesignLabel,
     {"/mnt/sd/snapshort/chn3.jpg"},
     kDesignLabel,
     ""},
    {"JpgChnAtTheEndOfTheLineStops",
     {"/mnt/sd/snapshort/chn"},
     ListingMode::Jpg,
     kAll,
     false,
     kDesignLabel,
     {},
     kDesignLabel,
     notANumber("")},
    {"JpgSkipsRecordingLinesWithoutReadingThem",
     {avi('1'), kShortAvi, "/mnt/Snapshort/chnz", jpg('1')},
     ListingMode::Jpg,
     kAll,
     false,
     kDesignLabel,
     {jpgEntry('1')},
     kDesignLabel,
     ""},
    // The storage label.
    {"CapacityThenFreeSpace",
     {"storage.capacity=31260672", "storage.freespace=29876543 kB of it", avi('0')},
     ListingMode::Avi,
     kAll,
     true,
     kDesignLabel,
     {aviEntry('0')},
     "storage.capacity=31260672, free=29876543 kB of",
     ""},
    {"FreeSpaceBeforeCapacityIsOverwritten",
     {"storage.freespace=2", "storage.capacity=1"},
     ListingMode::Jpg,
     kAll,
     true,
     kDesignLabel,
     {},
     "storage.capacity=1",
     ""},
    {"FreeSpaceWithoutCapacityGrowsTheLabel",
     {"storage.freespace=2", "storage.freespace"},
     ListingMode::Avi,
     kAll,
     true,
     "SD Capacity:, free=1",
     {},
     "SD Capacity:, free=1, free=2, free",
     ""},
    {"BothWordsOnOneLine",
     {"storage.capacity=100 storage.freespace=50"},
     ListingMode::Avi,
     kAll,
     true,
     kDesignLabel,
     {},
     "storage.capacity=100 storage.freespace=50, free100 storage.fre",
     ""},
    {"StorageWordsAreCaseSensitive",
     {"Storage.Capacity=1", "STORAGE.FREESPACE=2"},
     ListingMode::Avi,
     kAll,
     true,
     kDesignLabel,
     {},
     kDesignLabel,
     ""},
    {"StorageRuleOffLeavesTheLabel",
     {"storage.capacity=1", "storage.freespace=2"},
     ListingMode::Avi,
     kAll,
     false,
     kDesignLabel,
     {},
     kDesignLabel,
     ""},
    {"StorageWordsOnAFileLineAreAFile",
     {"storage.capacity=/mnt/12345671/storage.freespace"},
     ListingMode::Avi,
     {false, true, false, false},
     true,
     kDesignLabel,
     {"/mnt/12345671/storage.freespace"},
     kDesignLabel,
     ""},
    {"LabelSetBeforeABadLineStays",
     {"storage.capacity=1", avi('0'), kShortAvi, "storage.freespace=2"},
     ListingMode::Avi,
     kAll,
     true,
     kDesignLabel,
     {aviEntry('0')},
     "storage.capacity=1",
     notANumber("")},
    {"EmptyBufferChangesNothing",
     {},
     ListingMode::Jpg,
     kAll,
     true,
     kDesignLabel,
     {},
     kDesignLabel,
     ""},
};

// Names each instance after its case.
INSTANTIATE_TEST_SUITE_P(Cases, ParseListing, testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ParseListing, EveryCharacterButADigitStopsThePass) {
  // The NUL is appended separately because a literal would end at it; a byte of 0xff stops the
  // pass just as a letter does.
  for (const char c : std::string(" +-$a.\t\xff") + std::string(1, '\0')) {
    const ListingResult avis =
        parseListing(body({avi('0'), mntFirst(c)}), ListingMode::Avi, kAll, false, "");
    EXPECT_EQ(avis.entries, Lines{aviEntry('0')});
    EXPECT_EQ(avis.error, notANumber(std::string(1, c)));
    const ListingResult jpgs = parseListing(body({jpg(c)}), ListingMode::Jpg, kAll, false, "");
    EXPECT_EQ(jpgs.error, notANumber(std::string(1, c)));
  }
}

TEST(ParseListing, TheTwoModesListDisjointPartsOfOnePage) {
  // The first line holds "/mnt/" and the capacity word, yet yields neither an entry nor a label
  // after pageBody. The Jpg pass starts from the Avi pass's label and keeps it unchanged.
  const std::string page = "head /mnt/sd/2024_05_01/1/x.avi storage.capacity\r\n"
                           "storage.capacity=8\r\n" +
                           avi('0') + "\r\n" + jpg('1') + "\r\n" + avi('3') + "\r\n" + jpg('4') +
                           "\r\n" + avi('3') + "\r\n" + jpg('2') + "\r\n";
  const ListingResult avis =
      parseListing(pageBody(page), ListingMode::Avi, kAll, true, kDesignLabel);
  const ListingResult jpgs =
      parseListing(pageBody(page), ListingMode::Jpg, kAll, false, avis.label);
  EXPECT_EQ(avis.entries, (Lines{aviEntry('0'), aviEntry('3'), aviEntry('3')}));
  EXPECT_EQ(jpgs.entries, (Lines{jpgEntry('1'), jpgEntry('4'), jpgEntry('2')}));
  for (const std::string_view entry : jpgs.entries)
    EXPECT_EQ(std::count(avis.entries.begin(), avis.entries.end(), entry), 0) << entry;
  // The page's first line never counts, even though it holds "/mnt/" and the capacity word.
  EXPECT_EQ(avis.label, "storage.capacity=8");
  EXPECT_EQ(jpgs.label, "storage.capacity=8");
}

TEST(ParseListing, AnAbsurdPageKeepsEveryLineInPlaceAndTheLabelBounded) {
  // Free-space lines would each add to the label; bare line ends would each be a line.
  std::string page = "head\r\n";
  // Each bare "\n" counts as a line end, so each of the 200,000 free-space lines adds ",
  // free=12345678901234" until the label reaches the cap. The recording on the last line is still
  // found.
  for (int i = 0; i < 200'000; ++i)
    page += "storage.freespace=123456789012345\n\n\n";
  page += avi('1') + "\r\n";
  const ListingResult result =
      parseListing(pageBody(page), ListingMode::Avi, kAll, true, kDesignLabel);
  EXPECT_EQ(result.entries, Lines{aviEntry('1')});
  EXPECT_EQ(result.label.size(), kMaxPageLineLength);
  EXPECT_TRUE(result.label.starts_with("SD Capacity:, free=12345678901234, free=12345678901234"));
}

TEST(CountCaption, ShowsTheNumberOfItems) {
  // The caption always says "files", even for a count of one.
  const std::pair<std::size_t, const char*> cases[] = {
      {0, "<b><u>Select all, count: 0 files</u></b>"},
      {1, "<b><u>Select all, count: 1 files</u></b>"},
      {5, "<b><u>Select all, count: 5 files</u></b>"},
      {100000, "<b><u>Select all, count: 100000 files</u></b>"},
  };
  for (const auto& [count, caption] : cases)
    EXPECT_EQ(countCaption(count), caption);
}

} // namespace
} // namespace sdcb
