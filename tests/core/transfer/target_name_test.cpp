/*
 * Tests how a download's local file name is chosen. lastSegment takes the address's final segment;
 * targetName unescapes it, or uses a given target filename, and returns either a name or a
 * non-empty error. targetPath joins the name to a folder, and NameReservations hands out numbered
 * names so one copy never reuses a name. Refusals cover dot names, NUL and control characters,
 * characters that change how a name reads, Windows device names and names over kMaxNameBytes. A
 * required extension narrows the accepted names to card file types.
 */
#include "core/transfer/target_name.h"

#include "core/settings/path_delimiter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace sdcb {
namespace {

// One address and the segment that lastSegment must return for it.
struct SegmentCase {
  std::string address;
  std::string segment;
};

TEST(LastSegment, IsTheTextAfterTheLastSlashThenAfterTheLastBackslash) {
  // Both separators count: the result is what follows the last slash and then the last backslash
  // within that, so both mixed orders give "c.avi". A query stays part of the segment, and a
  // trailing slash or an empty address gives "".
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

// One named table row: an address and an optional targetFilename go in, and the expected name
// comes out.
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
  // Called without a required extension, so any extension passes here.
  const TargetName result = targetName(c.address, c.targetFilename);
  EXPECT_EQ(result.name, c.expected);
  // A refusal must give an empty name together with a non-empty error.
  if (c.expected.empty()) {
    EXPECT_FALSE(result.error.empty());
    return;
  }
  EXPECT_TRUE(result.error.empty()) << result.error;
  // The accepted name, joined and normalised, must sit directly inside the folder. So no accepted
  // name can climb out of it or reach a subfolder.
  const std::filesystem::path path =
      std::filesystem::path(targetPath(folder.string(), result.name)).lexically_normal();
  EXPECT_EQ(path.parent_path(), folder) << path;
}

// Escaped %2F and %5C act as separators, so "..%2F..%2Fa.avi" yields "a.avi". An escaped byte that
// is not valid UTF-8 is read as Latin-1 and stored in its two-byte UTF-8 form. Rows with expected
// "" must be refusals. The query row depends on kWindowsNameCharacters.
const NameCase nameCases[] = {
    {"RecordingAddress", "http://cam/mnt/sd/2015_04_14/1/a.avi", "", "a.avi"},
    // "?" can be in no Windows file name.
    {"QueryLookingNameIsKeptWhereTheSystemTakesIt", "http://cam/goform/storage?cmd=get&file.count",
     "", kWindowsNameCharacters ? "" : "storage?cmd=get&file.count"},
    {"NameAfterBackslash", "http://cam/mnt/sd\\x\\b.jpg", "", "b.jpg"},
    {"EscapedBytesAreUndone", "http://cam/mnt/sd/0/a%20b%25c%23d.avi", "", "a b%c#d.avi"},
    {"EscapedUtf8IsReadAsUtf8", "http://cam/mnt/sd/0/caf%C3%A9_0800.avi", "",
     "caf\xC3\xA9_0800.avi"},
    {"RawUtf8IsReadAsUtf8", "http://cam/mnt/sd/0/caf\xC3\xA9_0800.avi", "", "caf\xC3\xA9_0800.avi"},
    {"EscapedLatin1IsReadAsLatin1", "http://cam/mnt/sd/0/caf%E9_0900.avi", "",
     "caf\xC3\xA9_0900.avi"},
    {"EscapedSeparatorSeparates", "http://cam/mnt/sd/0/..%2F..%2Fa.avi", "", "a.avi"},
    {"EscapedBackslashSeparates", "http://cam/mnt/sd/0/..%5Ca.avi", "", "a.avi"},
    {"ThreeDotsStartWithADot", "http://cam/mnt/sd/...", "", ""},
    {"EscapedDotDot", "http://cam/mnt/sd/%2E%2E", "", ""},
    {"EscapedNul", "http://cam/mnt/sd/a%00b.avi", "", ""},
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

// Each instance is named after its row so that a failure names the case.
INSTANTIATE_TEST_SUITE_P(Table, TargetNameOf, testing::ValuesIn(nameCases),
                         [](const testing::TestParamInfo<NameCase>& info) {
                           return std::string(info.param.name);
                         });

// given says whether a name must come back. An empty requiredExtension accepts any extension, and
// the extension compares without regard to case.
struct CardNameCase {
  const char* name;
  std::string address;
  std::string targetFilename;
  std::string requiredExtension;
  bool given;
};

// Only names that look like card files are given: a listing must not choose the settings file,
// the program or a shell start-up file.
TEST(TargetName, IsGivenOnlyForNamesThatLookLikeCardFiles) {
  // base ends in "/", so each row's own text is the last segment.
  const std::string base = "http://cam/mnt/sd/2015_04_24/0/";
  // The length rows bound the limit: 251+4 = 255 bytes pass and 252+4 = 256 are refused, counted
  // in bytes, not characters. A device name is refused as the part before the first dot, in any
  // case, with a trailing space or a superscript digit. CONSOLE, COM0, COM10 and a device name
  // after the dot pass. A trailing dot or space is refused even without an extension rule.
  const CardNameCase cases[] = {
      {"Recording", base + "20150424_0800.avi", "", ".avi", true},
      {"UpperCaseExtension", base + "20150424_0800.AVI", "", ".avi", true},
      {"MixedCaseExtension", base + "20150424_0800.aVi", "", ".avi", true},
      {"Snapshot", base + "chn1_0800.jpg", "", ".jpg", true},
      {"SnapshotInAviMode", base + "chn1_0800.jpg", "", ".avi", false},
      {"RecordingInJpgMode", base + "20150424_0800.avi", "", ".jpg", false},
      {"SettingsFile", base + "SDCardBrowser.ini", "", ".avi", false},
      {"Executable", base + "SDCardBrowser", "", ".avi", false},
      {"ShellStartUp", base + ".bashrc", "", ".avi", false},
      {"ShellStartUpWithoutExtensionRule", base + ".bashrc", "", "", false},
      {"HiddenRecording", base + ".x.avi", "", ".avi", false},
      {"ExtensionAlone", base + ".avi", "", ".avi", false},
      {"ExtensionInsideTheName", base + "a.avi.sh", "", ".avi", false},
      {"AnyExtensionWithoutTheRule", base + "notes.txt", "", "", true},
      {"Newline", base + "a\nb.avi", "", ".avi", false},
      {"EscapedNewline", base + "a%0Ab.avi", "", ".avi", false},
      {"CarriageReturn", base + "a%0D.avi", "", ".avi", false},
      {"Tab", base + "a\tb.avi", "", ".avi", false},
      {"Delete",
       base + "a\x7F"
              "b.avi",
       "", ".avi", false},
      {"Longest", base + std::string(251, 'n') + ".avi", "", ".avi", true},
      {"OneByteTooLong", base + std::string(252, 'n') + ".avi", "", ".avi", false},
      // 126 two-byte characters and ".avi": 256 bytes on disk, though 130 characters.
      {"TooLongInUtf8",
       base +
           [] {
             std::string n;
             // Builds 126 escaped two-byte characters, which unescape to 252 bytes.
             for (int i = 0; i < 126; ++i)
               n += "%C3%A9";
             return n;
           }() +
           ".avi",
       "", ".avi", false},
      {"TargetFilenameWithTheExtension", base + "x.avi", "Grandstream.avi", ".avi", true},
      {"TargetFilenameOtherExtension", base + "x.avi", "Grandstream.ini", ".avi", false},
      {"TargetFilenameHidden", base + "x.avi", ".Grandstream.avi", ".avi", false},
      {"TargetFilenameControl", base + "x.avi", "Grand\x01stream.avi", ".avi", false},
      // Characters that make a name read otherwise than it is written.
      {"RightToLeftOverride", base + "clip%E2%80%AEiva.jpg", "", ".jpg", false},
      {"IsolateInTargetFilename", base + "x.avi",
       "a\xE2\x81\xA6"
       "b.avi",
       ".avi", false},
      {"ZeroWidthSpace", base + "a%E2%80%8B.avi", "", ".avi", false},
      {"ByteOrderMark", base + "%EF%BB%BFa.avi", "", ".avi", false},
      {"C1ControlAsLatin1", base + "a%9B.avi", "", ".avi", false},
      {"C1ControlInUtf8", base + "a%C2%85.avi", "", ".avi", false},
      {"Latin1LetterIsFine", base + "M%FCller.avi", "", ".avi", true},
      // Names Windows takes for devices or for other names, refused on every system; characters
      // Windows does not allow, on Windows.
      {"Console", base + "CON.avi", "", ".avi", false},
      {"NullDeviceInLowerCase", base + "nul.avi", "", ".avi", false},
      {"PrinterWithTwoExtensions", base + "Prn.x.avi", "", ".avi", false},
      {"AuxiliaryWithSpaceBeforeTheDot", base + "AUX%20.avi", "", ".avi", false},
      {"SerialPort", base + "COM1.avi", "", ".avi", false},
      {"ParallelPort", base + "lpt9.jpg", "", ".jpg", false},
      {"SerialPortSuperscript", base + "COM%C2%B9.avi", "", ".avi", false},
      {"DeviceNameWithinLongerName", base + "CONSOLE.avi", "", ".avi", true},
      {"SerialPortTen", base + "COM10.avi", "", ".avi", true},
      {"SerialPortZero", base + "COM0.avi", "", ".avi", true},
      {"DeviceNameAfterTheDot", base + "clip.con.avi", "", ".avi", true},
      {"TrailingDot", base + "a.avi.", "", "", false},
      {"TrailingSpace", base + "a.avi%20", "", "", false},
      {"LessThan", base + "a%3Cb.avi", "", ".avi", !kWindowsNameCharacters},
      {"GreaterThan", base + "a%3Eb.avi", "", ".avi", !kWindowsNameCharacters},
      {"Colon", base + "a:b.avi", "", ".avi", !kWindowsNameCharacters},
      {"DoubleQuote", base + "a%22b.avi", "", ".avi", !kWindowsNameCharacters},
      {"Pipe", base + "a%7Cb.avi", "", ".avi", !kWindowsNameCharacters},
      {"QuestionMark", base + "a%3Fb.avi", "", ".avi", !kWindowsNameCharacters},
      {"Asterisk", base + "a*b.avi", "", ".avi", !kWindowsNameCharacters},
      {"TargetFilenameDevice", base + "x.avi", "com3.AVI", ".avi", false},
  };
  // Each row checks both halves: the error is empty exactly when a name is given, and the name is
  // empty exactly when none is.
  for (const CardNameCase& c : cases) {
    const TargetName result = targetName(c.address, c.targetFilename, c.requiredExtension);
    EXPECT_EQ(result.error.empty(), c.given) << c.name << ": " << result.error;
    EXPECT_EQ(result.name.empty(), !c.given) << c.name;
  }
}

TEST(TargetName, RefusalSaysWhichNameOfWhichAddress) {
  const TargetName result = targetName("http://cam/mnt/sd/..", "");
  // The error quotes the refused name and includes the whole address.
  EXPECT_NE(result.error.find("\"..\""), std::string::npos) << result.error;
  EXPECT_NE(result.error.find("http://cam/mnt/sd/.."), std::string::npos) << result.error;
  const TargetName control = targetName("http://cam/a%0A.avi", "", ".avi");
  EXPECT_NE(control.error.find("\"a\\u000A.avi\""), std::string::npos) << control.error;
  EXPECT_EQ(control.error.find('\n'), std::string::npos) << control.error;
}

struct PathCase {
  std::string folder;
  std::string path;
};

TEST(TargetPath, JoinsFolderAndNameWithOneSlash) {
  // Exactly one slash joins folder and name, whether or not the folder ends in one; an empty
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
  // A repeat gets " (n)" before its last extension, with n starting at 2 and skipping any name
  // already handed out, including a name that was asked for as it is. So "c.jpg" twice gives "c
  // (3).jpg". A name with no extension, or one that starts with a dot, gets the number at the end.
  // Only the last dot splits the name, so "x.tar.gz" becomes "x.tar (2).gz".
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

// Windows sees one file where the names differ only in letter case.
TEST(NameReservations, CountNamesThatDifferOnlyInLetterCaseAsTwins) {
  NameReservations names;
  // Clashes are found without regard to ASCII letter case, and a numbered name keeps the case it
  // was asked in. "clip (2).AVI" clashes with the earlier "clip (2).avi" and so gets its own
  // number.
  const std::vector<std::pair<std::string, std::string>> steps = {
      {"Clip.avi", "Clip.avi"},
      {"clip.avi", "clip (2).avi"},
      {"CLIP.AVI", "CLIP (3).AVI"},
      {"clip (2).AVI", "clip (2) (2).AVI"},
      {"M\xC3\xBCller.avi", "M\xC3\xBCller.avi"},
  };
  for (const auto& [asked, given] : steps) {
    EXPECT_EQ(names.reserve(asked), given) << asked;
  }
  // taken matches any case form of a name handed out, and is false for numbers not yet handed out.
  EXPECT_TRUE(names.taken("cLiP.aVi"));
  EXPECT_TRUE(names.taken("clip (3).avi"));
  EXPECT_FALSE(names.taken("clip (4).avi"));
}

TEST(NameReservations, KeepANumberedNameWithinTheLongestFileName) {
  NameReservations names;
  // 250 bytes of "\xC3\xA4" pairs and ".avi": the number must shorten the stem, by whole
  // characters, and keep the extension.
  std::string stem;
  while (stem.size() < 250)
    stem += "\xC3\xA4";
  const std::string name = stem.substr(0, 250) + ".avi";
  ASSERT_EQ(name.size(), 254u);
  EXPECT_EQ(names.reserve(name), name);
  const std::string second = names.reserve(name);
  EXPECT_EQ(second, stem.substr(0, 246) + " (2).avi");
  EXPECT_LE(second.size(), kMaxNameBytes);
  EXPECT_EQ(names.reserve(name), stem.substr(0, 246) + " (3).avi");
  // The shortened name passes targetName's own checks when given as the target filename with an
  // empty address.
  EXPECT_EQ(targetName("", second, ".avi").error, "");
}

TEST(NameReservations, NeverHandOutANameTwice) {
  NameReservations names;
  std::set<std::string> given;
  // The asked names include ones that earlier reservations produced themselves. All 300
  // reservations must still be distinct.
  const char* asked[] = {"a.avi", "a (2).avi", "a (3).avi", "a.avi", "a (2).avi", "a.avi"};
  for (int round = 0; round < 50; ++round) {
    for (const char* name : asked) {
      EXPECT_TRUE(given.insert(names.reserve(name)).second) << name << " in round " << round;
    }
  }
}

} // namespace
} // namespace sdcb
