/*
 * Tests parseListing and the incremental ListingParser, which scan a listing page line by line for
 * "/mnt/" file lines, keep the recordings or snapshots of ticked cameras, can rewrite a storage
 * label, and stop at the first camera character that is not a digit. body joins lines with CRLF,
 * and avi and jpg build file lines in the server's layout, with aviEntry and jpgEntry giving the
 * entries expected from them. ParseCase tables state only what differs from their defaults. The
 * last test feeds each page in pieces cut at line ends and expects what one pass over the whole
 * body gives.
 */
#include "core/listing/listing_parser.h"
#include "core/listing/page_lines.h"
#include "support/named_cases.h"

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
  std::string text;
  for (const std::string& line : lines)
    text += line + "\r\n";
  return text;
}

// Indexed by camera digit 0 to 3 for recordings, and by channel 1 to 4 for snapshots.
constexpr Cameras kAll{true, true, true, true};
constexpr Cameras kNone{false, false, false, false};
const std::string kDesignLabel = "SD Capacity:";

// A recording line as the server writes it: "/mnt/" at 11, the camera digit at 30.
std::string avi(char camera) {
  // "file.name=" is 10 characters and the folder part 19 more, so "/mnt/" starts at index 10 and
  // the camera digit sits at index 29.
  return std::string("file.name=/mnt/sd/2024_05_01/") + camera + "/C" + camera +
         "_2024_05_01_12_30_45.avi";
}
std::string aviEntry(char camera) {
  // Dropping the 10 characters of "file.name=" leaves the entry starting at "/mnt/".
  return avi(camera).substr(10);
}

std::string jpg(char channel) {
  return std::string("file.name=/mnt/sd/snapshort/chn") + channel + "_2024_05_01_12_30_45.jpg";
}
std::string jpgEntry(char channel) {
  return jpg(channel).substr(10);
}

// The error expected when the camera character is not a digit; an empty text means the line ended
// before it.
std::string notANumber(const std::string& text) {
  return "'" + text + "' is not a valid integer value";
}

TEST(ListingLine, AviEntryIsFortyNineCharactersFromMnt) {
  // 70 characters, "/mnt/" at 11, "2" at 30, trailing text inside the entry's length.
  const std::string line = "file.name=/mnt/sd/2024_05_01/2/C2_2024_05_01_12_30_45.avi size=1234567";
  ASSERT_EQ(line.size(), 70u);
  // The path alone is 47 characters, so the 49 taken from "/mnt/" include " s" of the trailing
  // size text.
  const std::string entry = "/mnt/sd/2024_05_01/2/C2_2024_05_01_12_30_45.avi s";

  const ListingResult ticked =
      parseListing({line}, ListingMode::Avi, {false, false, true, false}, false, kDesignLabel);
  EXPECT_EQ(ticked.entries, Lines{entry});
  EXPECT_EQ(ticked.error, "");

  const ListingResult unticked =
      parseListing({line}, ListingMode::Avi, {true, true, false, true}, false, kDesignLabel);
  EXPECT_EQ(unticked.entries, Lines{});
}

// The path is 46 characters, so 22 of the 40 trailing '#' fall inside the 68 taken; channel 4 maps
// to index 3.
TEST(ListingLine, JpgEntryIsSixtyEightCharactersFromMnt) {
  const std::string line =
      "x=/mnt/sd/snapshort/chn4_2024_05_01_12_30_45.jpg" + std::string(40, '#');
  const std::string entry = "/mnt/sd/snapshort/chn4_2024_05_01_12_30_45.jpg######################";
  ASSERT_EQ(entry.size(), 68u);
  EXPECT_EQ(parseListing({line}, ListingMode::Jpg, {false, false, false, true}, false, "").entries,
            Lines{entry});
}

// A page parsed in one mode. Each case states only what differs from the defaults: recordings of
// every camera, no storage rule, the design label in and out, nothing listed and no error.
struct ParseCase {
  const char* name;
  Lines lines;
  ListingMode mode = ListingMode::Avi;
  Cameras cameras = kAll;
  bool storageRule = false;
  // The label passed in; label below is the one expected out.
  std::string labelIn = kDesignLabel;
  Lines entries = {};
  std::string label = kDesignLabel;
  std::string error = "";
};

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
  // 19 characters of path and 10 fillers put column30 at index 29, the column the recording pass
  // reads.
  return "/mnt/sd/2024_05_01/" + std::string(10, 'x') + column30;
}

// Storage label cases: a capacity line replaces the label, while a free-space line appends ",
// free" and up to 15 characters from index 17 of the line, so "storage.freespace=29876543 kB of
// it" adds ", free=29876543 kB of".
const ParseCase kParseCases[] = {
    // Recordings.
    {.name = "AviListsTickedCamerasInPageOrder",
     .lines = {avi('3'), avi('1'), avi('0'), avi('2'), avi('1')},
     .cameras = {true, true, false, true},
     .entries = {aviEntry('3'), aviEntry('1'), aviEntry('0'), aviEntry('1')}},
    {.name = "AviListsDuplicatesAsOftenAsTheyOccur",
     .lines = {avi('2'), avi('2')},
     .entries = {aviEntry('2'), aviEntry('2')}},
    {.name = "AviDigitSevenListsNothingAndGoesOn",
     .lines = {mntFirst('7'), mntFirst('4'), avi('0')},
     .entries = {aviEntry('0')}},
    {.name = "AviDigitIsReadAtColumnThirtyWhereverMntIs",
     .lines = {std::string(29, 'x') + "1/mnt/a.avi", mntFirst('2')},
     .cameras = {false, true, true, false},
     .entries = {"/mnt/a.avi", mntFirst('2')}},
    {.name = "AviShortLineStopsThePassKeepingEarlierEntries",
     .lines = {avi('0'), kShortAvi, avi('1')},
     .entries = {aviEntry('0')},
     .error = notANumber("")},
    {.name = "AviLetterStopsThePassEvenForAnUntickedCamera",
     .lines = {avi('0'), mntFirst('a'), avi('0')},
     .cameras = {true, false, false, false},
     .entries = {aviEntry('0')},
     .error = notANumber("a")},
    {.name = "AviStopsEvenWithNoCameraTicked",
     .lines = {avi('0'), mntFirst('$')},
     .cameras = kNone,
     .error = notANumber("$")},
    {.name = "AviSkipsSnapshotLinesWithoutReadingThem",
     .lines = {jpg('1'), "/mnt/snapshort", avi('1')},
     .entries = {aviEntry('1')}},
    {.name = "AviTakesUpperCaseSnapshotLinesAsRecordings",
     .lines = {"file.name=/mnt/sd/SNAPSHORT/x3"},
     .entries = {"/mnt/sd/SNAPSHORT/x3"}},
    {.name = "LinesWithoutLowerCaseMntAreNoFiles",
     .lines = {"file.name=/MNT/sd/2024_05_01/1/a.avi", "file.name=/mnt_sd/2024_05_01/1/a.avi"}},
    // Snapshots.
    {.name = "JpgListsTickedChannelsFromTheCharacterAfterChn",
     .lines = {jpg('1'), jpg('2'), jpg('3'), jpg('4'), jpg('2')},
     .mode = ListingMode::Jpg,
     .cameras = {false, true, false, true},
     .entries = {jpgEntry('2'), jpgEntry('4'), jpgEntry('2')}},
    {.name = "JpgChannelsZeroAndFiveListNothing",
     .lines = {jpg('0'), jpg('5'), jpg('9')},
     .mode = ListingMode::Jpg},
    {.name = "JpgLetterAfterChnStopsThePass",
     .lines = {jpg('1'), jpg('x'), jpg('2')},
     .mode = ListingMode::Jpg,
     .entries = {jpgEntry('1')},
     .error = notANumber("x")},
    {.name = "JpgWithoutChnTakesTheThirdCharacter",
     .lines = {"ab3/mnt/sd/snapshort/pic.jpg", "xx9/mnt/snapshort/CHN1.jpg"},
     .mode = ListingMode::Jpg,
     .entries = {"/mnt/sd/snapshort/pic.jpg"}},
    {.name = "JpgWithoutChnStopsWhenTheThirdCharacterIsNoDigit",
     .lines = {jpg('3'), "file.name=/mnt/sd/snapshort/pic.jpg"},
     .mode = ListingMode::Jpg,
     .entries = {jpgEntry('3')},
     .error = notANumber("l")},
    {.name = "JpgUsesTheFirstChn",
     .lines = {"chn2 /mnt/sd/snapshort/chn3.jpg"},
     .mode = ListingMode::Jpg,
     .cameras = {false, true, false, false},
     .entries = {"/mnt/sd/snapshort/chn3.jpg"}},
    {.name = "JpgChnAtTheEndOfTheLineStops",
     .lines = {"/mnt/sd/snapshort/chn"},
     .mode = ListingMode::Jpg,
     .error = notANumber("")},
    {.name = "JpgSkipsRecordingLinesWithoutReadingThem",
     .lines = {avi('1'), kShortAvi, "/mnt/Snapshort/chnz", jpg('1')},
     .mode = ListingMode::Jpg,
     .entries = {jpgEntry('1')}},
    // The storage label.
    {.name = "CapacityThenFreeSpace",
     .lines = {"storage.capacity=31260672", "storage.freespace=29876543 kB of it", avi('0')},
     .storageRule = true,
     .entries = {aviEntry('0')},
     .label = "storage.capacity=31260672, free=29876543 kB of"},
    {.name = "FreeSpaceBeforeCapacityIsOverwritten",
     .lines = {"storage.freespace=2", "storage.capacity=1"},
     .mode = ListingMode::Jpg,
     .storageRule = true,
     .label = "storage.capacity=1"},
    {.name = "FreeSpaceWithoutCapacityGrowsTheLabel",
     .lines = {"storage.freespace=2", "storage.freespace"},
     .storageRule = true,
     .labelIn = "SD Capacity:, free=1",
     .label = "SD Capacity:, free=1, free=2, free"},
    {.name = "BothWordsOnOneLine",
     .lines = {"storage.capacity=100 storage.freespace=50"},
     .storageRule = true,
     .label = "storage.capacity=100 storage.freespace=50, free100 storage.fre"},
    {.name = "StorageWordsAreCaseSensitive",
     .lines = {"Storage.Capacity=1", "STORAGE.FREESPACE=2"},
     .storageRule = true},
    {.name = "StorageRuleOffLeavesTheLabel",
     .lines = {"storage.capacity=1", "storage.freespace=2"}},
    {.name = "StorageWordsOnAFileLineAreAFile",
     .lines = {"storage.capacity=/mnt/12345671/storage.freespace"},
     .cameras = {false, true, false, false},
     .storageRule = true,
     .entries = {"/mnt/12345671/storage.freespace"}},
    {.name = "LabelSetBeforeABadLineStays",
     .lines = {"storage.capacity=1", avi('0'), kShortAvi, "storage.freespace=2"},
     .storageRule = true,
     .entries = {aviEntry('0')},
     .label = "storage.capacity=1",
     .error = notANumber("")},
    {.name = "EmptyBufferChangesNothing",
     .lines = {},
     .mode = ListingMode::Jpg,
     .storageRule = true},
};

SDCB_NAMED_CASES(ParseListing, kParseCases);

// Any non-digit byte, including a tab, a high byte and NUL, stops both passes and is quoted in the
// error.
TEST(ParseListing, EveryCharacterButADigitStopsThePass) {
  // NUL is appended apart because a string literal would end at it.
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
  // 200,000 free-space lines, each followed by three bare line ends.
  for (int i = 0; i < 200'000; ++i)
    page += "storage.freespace=123456789012345\n\n\n";
  page += avi('1') + "\r\n";
  const ListingResult result =
      parseListing(pageBody(page), ListingMode::Avi, kAll, true, kDesignLabel);
  EXPECT_EQ(result.entries, Lines{aviEntry('1')});
  // The label stops growing at kMaxPageLineLength, and the recording after all those lines is
  // still found.
  EXPECT_EQ(result.label.size(), kMaxPageLineLength);
  EXPECT_TRUE(result.label.starts_with("SD Capacity:, free=12345678901234, free=12345678901234"));
}

TEST(CountCaption, ShowsTheNumberOfItems) {
  // The caption says "files" whatever the count, one included.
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

namespace sdcb {
namespace {

// Fed at every line end the body has (also between a CR and its LF, and with lines split over
// no piece boundary but their own end), the pass gives what one pass over the whole body gives:
// the entries, the label, and the stop at a bad digit.
TEST(ListingParserPieces, GiveWhatTheWholeBodyGives) {
  // Pages mix CRLF, bare CR and bare LF, include a bad camera character, and one has a
  // 5000-character line.
  const std::string pages[] = {
      body({avi('0'), "storage.capacity=30436 MB", avi('2'), "storage.freespace=30435 MB", jpg('1'),
            avi('3')}),
      "\r\n\r" + avi('1') + "\r" + avi('0') + "\n\n" + jpg('2') + "\r\n" + avi('1'),
      body({avi('1'), avi('x'), avi('2')}),
      std::string(5000, 'z') + "\n" + avi('0') + "\n",
  };
  for (const std::string& page : pages) {
    for (const ListingMode mode : {ListingMode::Avi, ListingMode::Jpg}) {
      const ListingResult whole = parseListing(page, mode, kAll, true, kDesignLabel);
      std::vector<std::size_t> ends;
      // Each position after a CR or LF is a cut, so a CRLF gives two cuts, one between its CR and
      // its LF.
      for (std::size_t i = 0; i < page.size(); ++i)
        if (page[i] == '\r' || page[i] == '\n') ends.push_back(i + 1);
      // Every other line end, every line end, and each single one alone.
      std::vector<std::vector<std::size_t>> splits{ends, {}};
      for (std::size_t i = 0; i < ends.size(); i += 2)
        splits[1].push_back(ends[i]);
      for (const std::size_t end : ends)
        splits.push_back({end});
      for (const auto& split : splits) {
        ListingParser parser(mode, kAll, true, kDesignLabel);
        std::size_t from = 0;
        for (const std::size_t end : split) {
          parser.feed(std::string_view(page).substr(from, end - from));
          from = end;
        }
        // The rest of the page after the last cut, which may be empty.
        parser.feed(std::string_view(page).substr(from));
        const ListingResult pieces = parser.take();
        EXPECT_EQ(std::vector<std::string>(pieces.entries.begin(), pieces.entries.end()),
                  std::vector<std::string>(whole.entries.begin(), whole.entries.end()));
        EXPECT_EQ(pieces.label, whole.label);
        EXPECT_EQ(pieces.error, whole.error);
      }
    }
  }
}

} // namespace
} // namespace sdcb
