/*
 * Tests the CSV manifest of a run. csvField quotes a field when it contains a comma, a quote, CR
 * or LF, doubling any quotes, and puts an apostrophe in front of a field that starts with a
 * formula character. entryCamera reads a zero-based camera number from an entry path. manifestCsv
 * writes a fixed header and one CRLF-ended line per row, built from these two helpers and from the
 * day and time found in the entry's name.
 */
#include "core/cli/manifest.h"

#include "support/named_cases.h"

#include <gtest/gtest.h>

#include <string>

namespace sdcb {
namespace {

using enum ListingMode;

// One case: the raw text and the exact field expected back.
struct FieldCase {
  const char* name;
  std::string text;
  std::string field;
};

class CsvField : public testing::TestWithParam<FieldCase> {};

TEST_P(CsvField, IsQuotedAndDefusedAsASpreadsheetNeeds) {
  EXPECT_EQ(csvField(GetParam().text), GetParam().field);
}

// The apostrophe goes in before quoting: "\r=1" first becomes "'\r=1" and is then quoted because
// of the CR. A leading tab gets the apostrophe but no quotes, since a tab alone does not force
// quoting. Signs inside a field, a text that already starts with an apostrophe, and bytes that are
// not UTF-8 all pass through unchanged.
const FieldCase fieldCases[] = {
    {"Plain", "/mnt/sd/2026_12_10/1/ch1_20261210_143015.avi",
     "/mnt/sd/2026_12_10/1/ch1_20261210_143015.avi"},
    {"Empty", "", ""},
    {"Blank", "a b", "a b"},
    {"Comma", "a,b.avi", "\"a,b.avi\""},
    {"Quote", "a\"b.avi", "\"a\"\"b.avi\""},
    {"OnlyQuotes", "\"\"", "\"\"\"\"\"\""},
    {"LineFeed", "a\nb", "\"a\nb\""},
    {"CarriageReturn", "a\rb", "\"a\rb\""},
    {"FakeNextRow", "x.avi\r\n=cmd|' /C calc'!A0,y", "\"x.avi\r\n=cmd|' /C calc'!A0,y\""},
    {"Formula", "=HYPERLINK(\"http://evil\")", "\"'=HYPERLINK(\"\"http://evil\"\")\""},
    {"Plus", "+1+1", "'+1+1"},
    {"Minus", "-2+3", "'-2+3"},
    {"At", "@SUM(A1)", "'@SUM(A1)"},
    {"LeadingTab", "\t=1", "'\t=1"},
    {"LeadingCarriageReturn", "\r=1", "\"'\r=1\""},
    {"SignInsideIsHarmless", "a=b-c+d@e", "a=b-c+d@e"},
    {"ApostropheAlready", "'=1", "'=1"},
    {"NotUtf8PassesAsBytes", "\xff\xfe.avi", "\xff\xfe.avi"},
};
SDCB_NAMED_CASES(CsvField, fieldCases);

struct CameraCase {
  const char* name;
  std::string entry;
  ListingMode mode;
  std::optional<int> camera;
};

class EntryCamera : public testing::TestWithParam<CameraCase> {};

TEST_P(EntryCamera, CountsAsTheCamerasOptionDoes) {
  EXPECT_EQ(entryCamera(GetParam().entry, GetParam().mode), GetParam().camera);
}

// A recording's camera is its single-digit folder, 0 to 3; a snapshot's chnN is counted from one,
// so chn1 is 0 and chn4 is 3, while chn0, folder 4, a two-digit folder and a path outside /mnt/sd
// give no camera.
const CameraCase cameraCases[] = {
    {"RecordingOfCameraZero", "/mnt/sd/2026_12_10/0/ch0_20261210_143015.avi", Avi, 0},
    {"RecordingOfCameraThree", "/mnt/sd/2026_12_10/3/ch3_20261210_143015.avi", Avi, 3},
    {"RecordingOfCameraFour", "/mnt/sd/2026_12_10/4/ch4_20261210_143015.avi", Avi, std::nullopt},
    {"RecordingWithoutCameraFolder", "/mnt/sd/2026_12_10/ch1_20261210_143015.avi", Avi,
     std::nullopt},
    {"RecordingWithTwoDigitFolder", "/mnt/sd/2026_12_10/12/x.avi", Avi, std::nullopt},
    {"SnapshotOfChannelOne", "/mnt/sd/snapshort/chn1_2026_12_10_143015.jpg", Jpg, 0},
    {"SnapshotOfChannelFour", "/mnt/sd/snapshort/chn4_2026_12_10_143015.jpg", Jpg, 3},
    {"SnapshotOfChannelZero", "/mnt/sd/snapshort/chn0_2026_12_10_143015.jpg", Jpg, std::nullopt},
    {"SnapshotWithoutChannel", "/mnt/sd/snapshort/pic.jpg", Jpg, std::nullopt},
    {"NotACardPath", "/tmp/2026_12_10/1/x.avi", Avi, std::nullopt},
};
SDCB_NAMED_CASES(EntryCamera, cameraCases);

TEST(Manifest, HasAHeaderAndOneCrLfLinePerRowWithTheNamesDateAndTime) {
  // A ManifestRow holds entry, local file name, byte count, sha256 and state; a row given only its
  // entry leaves the rest empty, with state "new".
  const std::vector<ManifestRow> rows = {
      {"/mnt/sd/2026_12_10/2/ch2_20261210_140512.avi", "ch2_20261210_140512.avi", 1048576,
       std::string(64, 'a'), ManifestState::Fetched},
      {"/mnt/sd/2026_12_10/0/rec_0001.avi", "rec_0001 (2).avi", 0, std::string(64, 'b'),
       ManifestState::AlreadyThere},
      {"/mnt/sd/2026_12_10/1/ch1_20261210_141000.avi", "", std::nullopt, "", ManifestState::Failed},
      {"/mnt/sd/nodate.avi"},
  };
  // rec_0001 has a day from its folder but no time, because its file name has no time in it; a
  // byte count of 0 is written as 0, while a missing count leaves the field empty.
  EXPECT_EQ(manifestCsv(rows, Avi),
            "entry,camera,date,time,local_file,bytes,sha256,state\r\n"
            "/mnt/sd/2026_12_10/2/ch2_20261210_140512.avi,2,2026-12-10,14:05:12,"
            "ch2_20261210_140512.avi,1048576," +
                std::string(64, 'a') +
                ",fetched\r\n"
                "/mnt/sd/2026_12_10/0/rec_0001.avi,0,2026-12-10,,rec_0001 (2).avi,0," +
                std::string(64, 'b') +
                ",already there\r\n"
                "/mnt/sd/2026_12_10/1/ch1_20261210_141000.avi,1,2026-12-10,14:10:00,,,,failed\r\n"
                "/mnt/sd/nodate.avi,,,,,,,new\r\n");
}

TEST(Manifest, OfSnapshotsTakesTheChannelAndTheDayFromTheName) {
  const std::vector<ManifestRow> rows = {{"/mnt/sd/snapshort/chn3_2026_12_10_235959.jpg"}};
  // The snapshot's chn3 becomes camera 2 under the one-based channel counting.
  EXPECT_EQ(manifestCsv(rows, Jpg),
            "entry,camera,date,time,local_file,bytes,sha256,state\r\n"
            "/mnt/sd/snapshort/chn3_2026_12_10_235959.jpg,2,2026-12-10,23:59:59,,,,new\r\n");
}

// A hostile server's entry and the name made of it stay inside their fields: the file keeps
// its line and column count, and no field starts as a formula.
TEST(Manifest, KeepsHostileNamesInsideTheirFields) {
  // The entry holds a quote, a comma, a CRLF and "=" inside it; the local name starts with "=".
  // The entry is quoted with its quote doubled, while the name only gains an apostrophe, because
  // nothing else in it calls for quoting.
  const std::vector<ManifestRow> rows = {
      {"/mnt/sd/2026_12_10/1/a\",\r\nevil,=1+1.avi", "=1+1.avi", 5, "", ManifestState::Fetched},
  };
  EXPECT_EQ(manifestCsv(rows, Avi),
            "entry,camera,date,time,local_file,bytes,sha256,state\r\n"
            "\"/mnt/sd/2026_12_10/1/a\"\",\r\nevil,=1+1.avi\",1,2026-12-10,,'=1+1.avi,5,,"
            "fetched\r\n");
}

} // namespace
} // namespace sdcb
