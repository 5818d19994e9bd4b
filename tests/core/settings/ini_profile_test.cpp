#include "core/settings/ini_profile.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace sdcb {
namespace {

using namespace std::string_literals;

struct Write {
  std::string_view key;
  std::string_view value;
};

struct RewriteCase {
  const char* name;
  std::string before;
  std::vector<Write> writes;
  std::string after;
};

class ProfileRewrite : public testing::TestWithParam<RewriteCase> {};

TEST_P(ProfileRewrite, ChangesOnlyTheLinesOfTheWrittenKeys) {
  IniProfile profile(GetParam().before);
  for (const auto& write : GetParam().writes)
    profile.write("IP_Cam", write.key, write.value);
  EXPECT_EQ(profile.bytes(), GetParam().after);
  for (const auto& write : GetParam().writes)
    EXPECT_EQ(profile.read("IP_Cam", write.key), std::string(write.value)) << write.key;
}

INSTANTIATE_TEST_SUITE_P(
    Files, ProfileRewrite,
    testing::Values(
        RewriteCase{
            "NewFile", "", {{"URL", "a"}, {"UserName", "b"}}, "[IP_Cam]\nURL=a\nUserName=b\n"},
        RewriteCase{
            "CrLfWithForeignLines",
            "; kept\r\n[Other]\r\nURL=x\r\n[IP_Cam]\r\nURL=old\r\nno equals sign\r\n\r\n"
            "[Tail]\r\ny=2",
            {{"URL", "new"}, {"Clear", "5"}},
            "; kept\r\n[Other]\r\nURL=x\r\n[IP_Cam]\r\nURL=new\r\nno equals sign\r\nClear=5\r\n"
            "\r\n[Tail]\r\ny=2"},
        RewriteCase{"LfOnly",
                    "[IP_Cam]\nURL=old\n\n[Tail]\n",
                    {{"Cam0", "1"}},
                    "[IP_Cam]\nURL=old\nCam0=1\n\n[Tail]\n"},
        RewriteCase{"CrOnly",
                    "[IP_Cam]\rURL=old\r",
                    {{"URL", "new"}, {"Cam0", "0"}},
                    "[IP_Cam]\rURL=new\rCam0=0\r"},
        RewriteCase{"MixedEndingsKeepTheirOwn",
                    "[IP_Cam]\r\nURL=old\nCam0=1\rCam1=1",
                    {{"Cam0", "0"}, {"URL", "new"}, {"Cam2", "1"}},
                    "[IP_Cam]\r\nURL=new\nCam0=0\rCam1=1\r\nCam2=1\r\n"},
        RewriteCase{"LoneCrBeforeAnEmptyLfLine",
                    "[IP_Cam]\rURL=x\r\n\n[T]\r",
                    {{"Clear", "5"}},
                    "[IP_Cam]\rURL=x\r\nClear=5\r\n\n[T]\r"},
        RewriteCase{"Latin1BytesOfOtherLines",
                    "[Other]\nname=M\xFCller\n\xE9t\xE9\n[IP_Cam]\nURL=x\n\xA7 note\n",
                    {{"URL", "caf\xC3\xA9"}, {"Password", "p"}},
                    "[Other]\nname=M\xFCller\n\xE9t\xE9\n[IP_Cam]\nURL=caf\xC3\xA9\n\xA7 "
                    "note\nPassword=p\n"},
        RewriteCase{"FirstOfTwinKeysCounts",
                    "[IP_Cam]\nURL=first\nURL=second\n",
                    {{"URL", "new"}},
                    "[IP_Cam]\nURL=new\nURL=second\n"},
        RewriteCase{"KeySpellingAndCaseKept",
                    "[ip_cam]\n  url = old \t\n",
                    {{"URL", "new"}},
                    "[ip_cam]\nurl=new\n"},
        RewriteCase{"MissingSectionAddedAtEnd",
                    "[Other]\nx=1",
                    {{"URL", "a"}},
                    "[Other]\nx=1\n[IP_Cam]\nURL=a\n"},
        RewriteCase{"SectionEndingTheFileWithoutLineBreak",
                    "[IP_Cam]\nURL=x",
                    {{"Clear", "5"}},
                    "[IP_Cam]\nURL=x\nClear=5\n"},
        RewriteCase{"NewKeysGoToTheFirstOfTwinSections",
                    "[IP_Cam]\nURL=a\n[X]\nk=v\n[IP_Cam]\nCam0=0\n",
                    {{"Clear", "5"}, {"Cam0", "1"}},
                    "[IP_Cam]\nURL=a\nClear=5\n[X]\nk=v\n[IP_Cam]\nCam0=1\n"},
        RewriteCase{"KeysBeforeAnySectionAreNotOurs",
                    "URL=stray\n",
                    {{"URL", "a"}},
                    "URL=stray\n[IP_Cam]\nURL=a\n"},
        RewriteCase{"UnclosedHeaderIsNoSection",
                    "[IP_Cam\nURL=x\n",
                    {{"URL", "a"}},
                    "[IP_Cam\nURL=x\n[IP_Cam]\nURL=a\n"},
        RewriteCase{"EmptyValue", "[IP_Cam]\nURL=x\n", {{"URL", ""}}, "[IP_Cam]\nURL=\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReadCase {
  const char* name;
  std::string file;
  std::optional<std::string> value;
};

class ProfileRead : public testing::TestWithParam<ReadCase> {};

TEST_P(ProfileRead, FindsTheTrimmedValueOfTheKeyInItsSection) {
  EXPECT_EQ(IniProfile(GetParam().file).read("IP_Cam", "URL"), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ProfileRead,
    testing::Values(ReadCase{"Missing", "[IP_Cam]\nUser=x\n", std::nullopt},
                    ReadCase{"Empty", "[IP_Cam]\nURL=\n", ""},
                    ReadCase{"BlanksAndTabsTrimmed", "[IP_Cam]\n\t URL \t= \t a b \t\r\n", "a b"},
                    ReadCase{"IndentedHeader", "  [ ip_CAM ]  ; note\nURL=x\n", "x"},
                    ReadCase{"EqualsInValue", "[IP_Cam]\nURL=a=b\n", "a=b"},
                    ReadCase{"QuotesKept", "[IP_Cam]\nURL=\"a\"\n", "\"a\""},
                    ReadCase{"OtherSectionOnly", "[Other]\nURL=x\n[IP_Cam]\n", std::nullopt},
                    ReadCase{"LineWithoutEquals", "[IP_Cam]\nURL\n", std::nullopt},
                    ReadCase{"NulByteInOtherLine", "[IP_Cam]\na\0b\nURL=x\n"s, "x"},
                    ReadCase{"LongValueCut", "[IP_Cam]\nURL=" + std::string(3000, 'v') + "\n",
                             std::string(2047, 'v')},
                    ReadCase{"CutNeverSplitsACharacter",
                             "[IP_Cam]\nURL=" + std::string(2046, 'v') + "\xC3\xA9\n",
                             std::string(2046, 'v')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProfileWrite, LineBreaksInAValueCannotMakeLinesOfTheirOwn) {
  IniProfile profile("[IP_Cam]\nURL=x\n");
  profile.write("IP_Cam", "URL", "a\r\n[Evil]\nPassword=b");
  EXPECT_EQ(profile.bytes(), "[IP_Cam]\nURL=a  [Evil] Password=b\n");
  EXPECT_EQ(profile.read("IP_Cam", "Password"), std::nullopt);
}

// Common prefix and suffix of before and after cover all of before: nothing but an insertion.
bool onlyInserted(const std::string& before, const std::string& after) {
  std::size_t prefix = 0;
  while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix])
    ++prefix;
  std::size_t suffix = 0;
  while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
         before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
    ++suffix;
  return prefix + suffix == before.size();
}

TEST(ProfileWrite, GarbageBytesSurviveAndTheKeyReadsBack) {
  std::mt19937 random(20150414);
  const std::string alphabet = "[]=\r\n\t ;aIP_Cm\xFF\x80\0"s;
  for (std::size_t size : {1u, 100u, 1u << 20}) {
    std::string bytes(size, ' ');
    for (char& c : bytes)
      c = random() % 2 ? alphabet[random() % alphabet.size()] : static_cast<char>(random());
    IniProfile profile(bytes);
    profile.write("IP_Cam", "URL", "written");
    EXPECT_EQ(profile.read("IP_Cam", "URL"), "written");
    EXPECT_TRUE(onlyInserted(bytes, profile.bytes())) << size;
  }
}

TEST(ProfileWrite, MegabyteFilesOfManyLinesOrOneLineStayWhole) {
  std::string manyLines;
  while (manyLines.size() < (1u << 20))
    manyLines += "[IP_Cam]\nx=1\n";
  const std::string oneLine(1u << 20, 'x');
  for (const std::string& bytes : {manyLines, oneLine}) {
    IniProfile profile(bytes);
    for (const char* key : {"URL", "UserName", "Password"})
      profile.write("IP_Cam", key, "v");
    EXPECT_EQ(profile.read("IP_Cam", "Password"), "v");
    EXPECT_TRUE(onlyInserted(bytes, profile.bytes()));
  }
}

} // namespace
} // namespace sdcb
