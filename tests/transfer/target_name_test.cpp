/*
 * Tests the naming helpers of a download without touching the disk: lastSegment cuts the file name
 * out of an address, targetName turns an address and an optional chosen name into a name or a
 * refusal, targetPath joins a name to a folder, and NameReservations hands out names no earlier
 * file of the same copy got. The table cases run through one parameterised test named after each
 * case, which also checks that every accepted name lands directly in the folder.
 */
#include "transfer/target_name.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace sdcb {
namespace {

struct SegmentCase {
  std::string address;
  std::string segment;
};

TEST(LastSegment, IsTheTextAfterTheLastSlashThenAfterTheLastBackslash) {
  // The slash cut comes first, then the backslash cut on what is left, so "a/b\\c.avi" gives
  // "b\\c.avi" and then "c.avi". A query is not treated specially and stays in the segment.
  const SegmentCase cases[] = {
      {"http://cam:80/mnt/sd/2015_04_14/1/a.avi", "a.avi"},
      {"http://cam/mnt/sd\\2015_04_14\\b.avi", "b.avi"},
      {"a\\b/c.avi", "c.avi"},
      {"a/b\\c.avi", "c.avi"},
      {"plain.avi", "plain.avi"},
      {"http://cam/goform/storage?cmd=get&file.count", "storage?cmd=get&file.count"},
      {"http://cam/mnt/sd/", ""},
      {"", ""},
  };
  for (const SegmentCase& c : cases) {
    EXPECT_EQ(lastSegment(c.address), c.segment) << c.address;
  }
}

struct NameCase {
  const char* name;
  std::string address;
  std::string targetFilename;
  std::string expected; // empty: refused
};

class TargetNameOf : public testing::TestWithParam<NameCase> {};

// The download folder of these cases; nothing is written, the paths are only compared.
const std::filesystem::path folder = "/downloads/2015_04_14";

TEST_P(TargetNameOf, IsASafeNameInsideTheFolderOrARefusal) {
  const NameCase& c = GetParam();
  const TargetName result = targetName(c.address, c.targetFilename);
  EXPECT_EQ(result.name, c.expected);
  if (c.expected.empty()) {
    EXPECT_FALSE(result.error.empty());
    return;
  }
  EXPECT_TRUE(result.error.empty()) << result.error;
  const std::filesystem::path path =
      std::filesystem::path(targetPath(folder.string(), result.name)).lexically_normal();
  EXPECT_EQ(path.parent_path(), folder) << path;
}

// DotDotInTheQuery is refused because its last slash falls inside the query, leaving the segment
// "..". NulInTheName passes its length, 25, so the string keeps the NUL and what follows it. A
// chosen name is used even where the address alone would be refused, as in
// TargetFilenameWithAnEmptySegment.
const NameCase nameCases[] = {
    {"RecordingAddress", "http://cam/mnt/sd/2015_04_14/1/a.avi", "", "a.avi"},
    {"QueryLookingNameIsKept", "http://cam/goform/storage?cmd=get&file.count", "",
     "storage?cmd=get&file.count"},
    {"NameAfterBackslash", "http://cam/mnt/sd\\x\\b.jpg", "", "b.jpg"},
    {"ThreeDotsIsAName", "http://cam/mnt/sd/...", "", "..."},
    {"TargetFilenameWins", "http://cam/mnt/sd/2015_04_14/1/a.avi", "Grandstream.avi",
     "Grandstream.avi"},
    {"TargetFilenameWithAnEmptySegment", "http://cam/", "Grandstream.jpg", "Grandstream.jpg"},
    {"AddressEndingInSlash", "http://cam/mnt/sd/", "", ""},
    {"EmptyAddress", "", "", ""},
    {"DotSegment", "http://cam/mnt/sd/.", "", ""},
    {"DotDotSegment", "http://cam/mnt/sd/..", "", ""},
    {"DotDotAfterBackslash", "http://cam/mnt/sd/x\\..", "", ""},
    {"DotDotInTheQuery", "http://cam/a.avi?back=../..", "", ""},
    {"NulInTheName", std::string("http://cam/mnt/sd/a\0b.avi", 25), "", ""},
    {"TargetFilenameClimbingUp", "http://cam/a.avi", "../a.avi", ""},
    {"TargetFilenameWithBackslash", "http://cam/a.avi", "..\\a.avi", ""},
    {"TargetFilenameDotDot", "http://cam/a.avi", "..", ""},
};

INSTANTIATE_TEST_SUITE_P(Table, TargetNameOf, testing::ValuesIn(nameCases),
                         [](const testing::TestParamInfo<NameCase>& info) {
                           // Each instance is named after its case's name field, e.g.
                           // Table/TargetNameOf.IsASafeNameInsideTheFolderOrARefusal/DotSegment.
                           return std::string(info.param.name);
                         });

TEST(TargetName, RefusalSaysWhichNameOfWhichAddress) {
  const TargetName result = targetName("http://cam/mnt/sd/..", "");
  EXPECT_NE(result.error.find("\"..\""), std::string::npos) << result.error;
  EXPECT_NE(result.error.find("http://cam/mnt/sd/.."), std::string::npos) << result.error;
}

struct PathCase {
  std::string folder;
  std::string path;
};

TEST(TargetPath, JoinsFolderAndNameWithOneSlash) {
  // A slash is added only when the folder is non-empty and does not already end in one; an empty
  // folder gives the bare name.
  const PathCase cases[] = {
      {"/downloads", "/downloads/a.avi"},
      {"/downloads/", "/downloads/a.avi"},
      {"/", "/a.avi"},
      {"downloads", "downloads/a.avi"},
      {"", "a.avi"},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(targetPath(c.folder, "a.avi"), c.path) << c.folder;
  }
}

TEST(NameReservations, GiveLaterFilesOfOneCopyFreeNames) {
  NameReservations names;
  // The number goes before the last extension and climbs until a free name is found: "c (2).jpg"
  // was taken as a name of its own, so the second "c.jpg" becomes "c (3).jpg". A leading dot
  // starts no extension, so ".hidden" becomes ".hidden (2)".
  const std::vector<std::pair<std::string, std::string>> steps = {
      {"a.avi", "a.avi"},
      {"a.avi", "a (2).avi"},
      {"b.avi", "b.avi"},
      {"a.avi", "a (3).avi"},
      {"c (2).jpg", "c (2).jpg"},
      {"c.jpg", "c.jpg"},
      {"c.jpg", "c (3).jpg"}, // "c (2).jpg" is an earlier file's own name
      {"a (2).avi", "a (2) (2).avi"},
      {"noext", "noext"},
      {"noext", "noext (2)"},
      {".hidden", ".hidden"},
      {".hidden", ".hidden (2)"},
      {"x.tar.gz", "x.tar.gz"},
      {"x.tar.gz", "x.tar (2).gz"},
  };
  for (const auto& [asked, given] : steps) {
    EXPECT_EQ(names.reserve(asked), given) << asked;
  }
}

TEST(NameReservations, NeverHandOutANameTwice) {
  NameReservations names;
  std::set<std::string> given;
  const char* asked[] = {"a.avi", "a (2).avi", "a (3).avi", "a.avi", "a (2).avi", "a.avi"};
  // Fifty rounds of the same six names: any name handed out twice fails the set insert, so
  // numbering must keep climbing past names that were also asked for literally.
  for (int round = 0; round < 50; ++round) {
    for (const char* name : asked) {
      EXPECT_TRUE(given.insert(names.reserve(name)).second) << name << " in round " << round;
    }
  }
}

} // namespace
} // namespace sdcb
