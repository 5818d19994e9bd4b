/*
 * Tests how settings are read from and written to an INI-style profile. Most cases build an
 * IniProfile from file text, find the key's table entry by name with keyNamed, and compare what
 * shownValue makes of the raw value with the expected written form. Parameterised suites cover
 * boolean, integer, text, date and extra keys, and a separate table checks when extraKeyNeedsWrite
 * asks for a write. Further tests pin the bytes of a fresh file and check that defaults parse
 * under their own type. The number and date parsers and writers are also checked to round-trip.
 */
#include "core/settings/date_text.h"
#include "core/settings/ini_profile.h"
#include "core/settings/settings_rules.h"

#include "core/server/key_pin.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

namespace sdcb {
namespace {

using namespace std::chrono;

// Searches the fifteen main keys first, then the extra keys, and returns a reference into the
// table itself, so a later test can compare addresses. An unknown name throws out_of_range
// carrying the name, which fails the test instead of letting it read some other key.
const SettingsKey& keyNamed(std::string_view name) {
  for (const auto& key : settingsKeys())
    if (key.name == name) return key;
  for (const auto& key : kExtraSettingsKeys)
    if (key.name == name) return key;
  throw std::out_of_range(std::string(name));
}

// The one pin every TrustedKey case splices into file text and expects back unchanged, built once
// from a fixed 32-byte key.
const std::string kPin = keyPin(std::string(32, '\x5A'));

// What a control shows after reading `key` from the file, in the key's written form.
std::string readAsShown(const IniProfile& profile, const SettingsKey& key) {
  // read yields nothing when the key is absent and the raw text when present, so shownValue can
  // tell a missing key from an empty or unreadable one, as the URL and Clear rows rely on.
  return shownValue(key, profile.read(kSettingsSection, key.name));
}

struct ReadCase {
  const char* file;
  std::string_view key;
  const char* shown;
};

class SettingsRead : public testing::TestWithParam<ReadCase> {};

TEST_P(SettingsRead, ShowsTheValueTheKeyTypeGives) {
  const auto& [file, key, shown] = GetParam();
  // The file text is streamed with a failure so rows sharing a key can be told apart.
  EXPECT_EQ(readAsShown(IniProfile(file), keyNamed(key)), shown) << file;
}

// Worked rows: Last_Day=2 and -1 show 1 because any nonzero number is true, while Auto_Clear=true
// keeps the default 0 since "true" is no number. Clear=0x1E reads as 30, 0 and -7 rise to 1, 400
// and an overflowing value fall to 365, and "\t12 " is trimmed to 12. Section and key names match
// without regard to case, and a key in another section reads as missing. An Ab_Date later than
// Bis_Date keeps both dates as written.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, SettingsRead,
    testing::Values(
        // Booleans: any number but 0 is true; what is no number keeps the default.
        ReadCase{"[IP_Cam]\nCam0=yes\n", "Cam0", "1"}, ReadCase{"[IP_Cam]\nCam0=0\n", "Cam0", "0"},
        ReadCase{"[IP_Cam]\nCam1=\n", "Cam1", "1"},
        ReadCase{"[IP_Cam]\nLast_Day=2\n", "Last_Day", "1"},
        ReadCase{"[IP_Cam]\nLast_Day=-1\n", "Last_Day", "1"},
        ReadCase{"[IP_Cam]\nAVIJPG=0X1\n", "AVIJPG", "1"},
        ReadCase{"[IP_Cam]\nAuto_Clear=true\n", "Auto_Clear", "0"},
        // The age in days: hexadecimal read, then held within 1..365.
        ReadCase{"[IP_Cam]\nClear=0x1E\n", "Clear", "30"},
        ReadCase{"[IP_Cam]\nClear=0\n", "Clear", "1"},
        ReadCase{"[IP_Cam]\nClear=-7\n", "Clear", "1"},
        ReadCase{"[IP_Cam]\nClear=400\n", "Clear", "365"},
        ReadCase{"[IP_Cam]\nClear=99999999999\n", "Clear", "365"},
        ReadCase{"[IP_Cam]\nClear=abc\n", "Clear", "5"},
        ReadCase{"[IP_Cam]\nClear=\n", "Clear", "5"},
        ReadCase{"[IP_Cam]\nClear=\t12 \n", "Clear", "12"}, ReadCase{"", "Clear", "5"},
        // Text: present but empty is empty; only a missing key gives the default.
        ReadCase{"[IP_Cam]\nURL=\n", "URL", ""}, ReadCase{"[IP_Cam]\n", "URL", "192.168.0.100"},
        ReadCase{"", "UserName", "admin"}, ReadCase{"", "Password", "hvrmwqz4"},
        ReadCase{"[ip_cam]\nurl=10.0.0.9\n", "URL", "10.0.0.9"},
        ReadCase{"[Other]\nURL=10.0.0.9\n", "URL", "192.168.0.100"},
        // Dates: a text that is no date gives that key's default.
        ReadCase{"[IP_Cam]\nAb_Date=2015_13_01\n", "Ab_Date", "2015_01_01"},
        ReadCase{"[IP_Cam]\nBis_Date=\n", "Bis_Date", "2015_02_01"},
        ReadCase{"[IP_Cam]\nAb_Date=2015_03_01\nBis_Date=2015_02_01\n", "Ab_Date", "2015_03_01"},
        ReadCase{"[IP_Cam]\nAb_Date=2015_03_01\nBis_Date=2015_02_01\n", "Bis_Date", "2015_02_01"},
        ReadCase{"", "Bis_Date", "2015_02_01"}));

// Puts the given text directly before and after the pin on a TrustedKey line, so cases can add
// blanks or stray characters around it.
std::string pinLine(std::string_view before, std::string_view after) {
  return "[IP_Cam]\nTrustedKey=" + std::string(before) + kPin + std::string(after) + "\n";
}

// Connections takes 1..4 in any number spelling, so 0x2 is 2. Zero, 5, negatives, overflow and
// text all fall back to 1 rather than being clamped as Clear is. MaxRate treats a negative as 0
// and holds 99999999999 at 2147483647.
INSTANTIATE_TEST_SUITE_P(
    ExtraKeys, SettingsRead,
    testing::Values(
        // Connections: 1..4 as written; anything else is the default, never more connections.
        ReadCase{"", "Connections", "1"}, ReadCase{"[IP_Cam]\nConnections=3\n", "Connections", "3"},
        ReadCase{"[IP_Cam]\nConnections=4\n", "Connections", "4"},
        ReadCase{"[IP_Cam]\nConnections=0x2\n", "Connections", "2"},
        ReadCase{"[IP_Cam]\nConnections=0\n", "Connections", "1"},
        ReadCase{"[IP_Cam]\nConnections=5\n", "Connections", "1"},
        ReadCase{"[IP_Cam]\nConnections=-3\n", "Connections", "1"},
        ReadCase{"[IP_Cam]\nConnections=99999999999\n", "Connections", "1"},
        ReadCase{"[IP_Cam]\nConnections=two\n", "Connections", "1"},
        ReadCase{"[IP_Cam]\nConnections=\n", "Connections", "1"},
        // MaxRate: KB/s, 0 no cap; below zero is no cap, beyond int held at its limit.
        ReadCase{"", "MaxRate", "0"}, ReadCase{"[IP_Cam]\nMaxRate=512\n", "MaxRate", "512"},
        ReadCase{"[IP_Cam]\nMaxRate=-5\n", "MaxRate", "0"},
        ReadCase{"[IP_Cam]\nMaxRate=fast\n", "MaxRate", "0"},
        ReadCase{"[IP_Cam]\nMaxRate=99999999999\n", "MaxRate", "2147483647"},
        // TrustedKey: a pin as written, anything else none.
        ReadCase{"", "TrustedKey", ""}, ReadCase{"[IP_Cam]\nTrustedKey=\n", "TrustedKey", ""},
        ReadCase{"[IP_Cam]\nTrustedKey=sha256//abc=\n", "TrustedKey", ""},
        ReadCase{"[IP_Cam]\nTrustedKey=yes\n", "TrustedKey", ""}));

struct PinReadCase {
  const char* name;
  std::string file;
  bool read; // the pin is read, else none
};

// A pin in the file is kept only whole: trimmed like every value, never cut or mended.
TEST(SettingsRead, TakesATrustedKeyOnlyWhenTheWholeValueIsAPin) {
  // Blanks around the pin are trimmed and the pin is kept. One extra character on either side, a
  // second pin after a semicolon, or the first eight characters replaced by SHA256// each make the
  // whole value read as no pin.
  const PinReadCase cases[] = {
      {"AsWritten", pinLine("", ""), true},
      {"WithBlanksAround", pinLine(" \t", " "), true},
      {"WithTextAfter", pinLine("", "x"), false},
      {"WithTextBefore", pinLine("x", ""), false},
      {"TwoPins", pinLine("", ";" + kPin), false},
      {"InCapitals", "[IP_Cam]\nTrustedKey=SHA256//" + kPin.substr(8) + "\n", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(readAsShown(IniProfile(c.file), keyNamed("TrustedKey")), c.read ? kPin : "")
        << c.name;
}

// inFile is the raw text now in the file, nullopt when the key is absent. value is the shown value
// about to be saved, and written is whether a write is expected.
struct ExtraWriteCase {
  const char* name;
  std::string_view key;
  std::optional<std::string> inFile;
  std::string value;
  bool written;
};

class ExtraKeyWrite : public testing::TestWithParam<ExtraWriteCase> {};

TEST_P(ExtraKeyWrite, HappensOnlyWhenTheFileWouldReadOtherwise) {
  const ExtraWriteCase& c = GetParam();
  // The comparison is by what the file would read as, not by its spelling: "0x2" against "2" needs
  // no write. An absent or unreadable value already reads as the default, so saving the default
  // writes nothing. Setting a value the file would not read back, or clearing a trusted pin, does
  // need a write.
  EXPECT_EQ(extraKeyNeedsWrite(keyNamed(c.key), c.inFile, c.value), c.written);
}

// Makes gtest print only the case name for a failing parameter.
void PrintTo(const ExtraWriteCase& c, std::ostream* os) {
  *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtraKeyWrite,
    testing::Values(
        ExtraWriteCase{"MissingAtTheDefault", "Connections", std::nullopt, "1", false},
        ExtraWriteCase{"MissingAndSet", "Connections", std::nullopt, "2", true},
        ExtraWriteCase{"PresentAndTheSame", "Connections", "2", "2", false},
        ExtraWriteCase{"PresentInAnotherSpelling", "Connections", "0x2", "2", false},
        ExtraWriteCase{"PresentUnreadableAndAtTheDefault", "Connections", "lots", "1", false},
        ExtraWriteCase{"PresentAndSetBackToTheDefault", "Connections", "3", "1", true},
        ExtraWriteCase{"RateMissingAtNoCap", "MaxRate", std::nullopt, "0", false},
        ExtraWriteCase{"RateNegativeReadsAsNoCap", "MaxRate", "-1", "0", false},
        ExtraWriteCase{"RateChanged", "MaxRate", "100", "200", true},
        ExtraWriteCase{"PinMissingAndNone", "TrustedKey", std::nullopt, "", false},
        ExtraWriteCase{"PinMissingAndTrusted", "TrustedKey", std::nullopt, kPin, true},
        ExtraWriteCase{"PinUnreadableAndNone", "TrustedKey", "sha256//x", "", false},
        ExtraWriteCase{"PinUnreadableAndTrusted", "TrustedKey", "sha256//x", kPin, true},
        ExtraWriteCase{"PinTrustedAndCleared", "TrustedKey", kPin, "", true},
        ExtraWriteCase{"PinTheSame", "TrustedKey", kPin, kPin, false}),
    [](const testing::TestParamInfo<ExtraWriteCase>& info) {
      // The case name becomes the test name suffix, so every name in the table must be unique and
      // a valid identifier.
      return std::string(info.param.name);
    });

// Writes every main key's default in table order into an empty profile. Directory gets a fixed
// path so the expected bytes hold whatever its default is. The expected text shows the section
// header written once and the keys appended in the order they were written.
TEST(SettingsFile, NewFileHoldsTheSectionAndTheFifteenKeysInTableOrder) {
  IniProfile profile;
  for (const auto& key : settingsKeys())
    profile.write(kSettingsSection, key.name,
                  key.name == "Directory" ? std::string_view("/opt/app/") : key.defaultValue);
  EXPECT_EQ(profile.bytes(),
            "[IP_Cam]\nURL=192.168.0.100\nUserName=admin\nPassword=hvrmwqz4\n"
            "Directory=/opt/app/\nLast_Day=0\nAuto_Close=0\nAuto_Clear=0\nClear=5\n"
            "AVIJPG=0\nCam0=1\nCam1=1\nCam2=1\nCam3=1\nAb_Date=2015_01_01\n"
            "Bis_Date=2015_02_01\n");
}

// A default that its own key's rules read as something else would be written into every file.
TEST(SettingsFile, EveryExtraKeysDefaultReadsAsItself) {
  // For each extra key: its default must show as itself from an absent value and need no write.
  // settingsKey must return the very same table object for its name and type, and its name must
  // clash with none of the fifteen main keys.
  for (const auto& key : kExtraSettingsKeys) {
    EXPECT_EQ(shownValue(key, std::nullopt), key.defaultValue) << key.name;
    EXPECT_FALSE(extraKeyNeedsWrite(key, std::nullopt, key.defaultValue)) << key.name;
    EXPECT_EQ(&settingsKey(key.name, key.type), &key) << key.name;
    for (const auto& fifteen : settingsKeys())
      EXPECT_NE(fifteen.name, key.name);
  }
}

TEST(SettingsFile, EveryDefaultIsReadableAsItsOwnType) {
  for (const auto& key : settingsKeys()) {
    SCOPED_TRACE(key.name);
    // Boolean and integer defaults must parse as profile numbers and date defaults as date text;
    // text keys are not checked.
    if (key.type == KeyType::Boolean || key.type == KeyType::Integer) {
      EXPECT_TRUE(parseProfileNumber(key.defaultValue));
    } else if (key.type == KeyType::Date) {
      EXPECT_TRUE(parseDateText(key.defaultValue));
    }
  }
}

struct NumberCase {
  const char* text;
  std::optional<long long> number;
};

class ProfileNumber : public testing::TestWithParam<NumberCase> {};

TEST_P(ProfileNumber, IsReadFromTheWholeValueOnly) {
  EXPECT_EQ(parseProfileNumber(GetParam().text), GetParam().number) << GetParam().text;
}

constexpr auto kMin = std::numeric_limits<long long>::min();
constexpr auto kMax = std::numeric_limits<long long>::max();

// Accepted: an optional sign, then decimal (010 is ten, not octal) or 0x/0X hex, across the whole
// long long range. Rejected as nullopt: any blank, a doubled sign, a sign after 0x, a fraction,
// trailing text and values past either limit. Trimming therefore happens when the profile is read,
// not here.
INSTANTIATE_TEST_SUITE_P(
    Texts, ProfileNumber,
    testing::Values(
        NumberCase{"12", 12}, NumberCase{"+12", 12}, NumberCase{"-12", -12}, NumberCase{"010", 10},
        NumberCase{"0x1e", 30}, NumberCase{"0X1E", 30}, NumberCase{"-0x10", -16},
        NumberCase{"0", 0}, NumberCase{"9223372036854775807", kMax},
        NumberCase{"-9223372036854775808", kMin}, NumberCase{"0x7FFFFFFFFFFFFFFF", kMax},
        NumberCase{"", std::nullopt}, NumberCase{"-", std::nullopt}, NumberCase{"0x", std::nullopt},
        NumberCase{"0xg", std::nullopt}, NumberCase{"0x-1", std::nullopt},
        NumberCase{"--1", std::nullopt}, NumberCase{"+-1", std::nullopt},
        NumberCase{" 1", std::nullopt}, NumberCase{"1 ", std::nullopt},
        NumberCase{"1.5", std::nullopt}, NumberCase{"12abc", std::nullopt},
        NumberCase{"yes", std::nullopt}, NumberCase{"9223372036854775808", std::nullopt},
        NumberCase{"-9223372036854775809", std::nullopt},
        NumberCase{"0x8000000000000000", std::nullopt}));

TEST(SettingsValues, AreWrittenInTheFormTheyAreReadBackFrom) {
  EXPECT_EQ(writeBoolean(true), "1");
  EXPECT_EQ(writeBoolean(false), "0");
  // writeInteger must match std::to_string even at both extremes, and its text must parse back to
  // the same number.
  for (const long long number : {0LL, 5LL, -42LL, kMin, kMax}) {
    EXPECT_EQ(writeInteger(number), std::to_string(number));
    EXPECT_EQ(parseProfileNumber(writeInteger(number)), number);
  }
}

struct DateCase {
  const char* text;
  std::optional<year_month_day> date;
};

class DateText : public testing::TestWithParam<DateCase> {};

TEST_P(DateText, IsReadAsYearMonthDayOfARealDay) {
  EXPECT_EQ(parseDateText(GetParam().text), GetParam().date) << GetParam().text;
}

// A date is year, month and day joined by underscores. The year must have exactly four digits,
// while month and day take one or two. The day must really exist: 2016_02_29 passes, but
// 2015_02_29, 2015_04_31 and a zero day fail, and year 0000 is refused. Signs, other separators
// and leading or trailing text also fail.
INSTANTIATE_TEST_SUITE_P(
    Texts, DateText,
    testing::Values(DateCase{"2015_04_24", 2015y / April / 24},
                    DateCase{"1901_12_31", 1901y / December / 31},
                    DateCase{"2016_02_29", 2016y / February / 29},
                    DateCase{"2015_4_1", 2015y / April / 1},
                    DateCase{"9999_12_31", 9999y / December / 31}, DateCase{"", std::nullopt},
                    DateCase{"2015_13_01", std::nullopt}, DateCase{"2015_00_10", std::nullopt},
                    DateCase{"2015_02_29", std::nullopt}, DateCase{"2015_04_31", std::nullopt},
                    DateCase{"2015_04_00", std::nullopt}, DateCase{"0000_01_01", std::nullopt},
                    DateCase{"15_04_24", std::nullopt}, DateCase{"20150_04_24", std::nullopt},
                    DateCase{"2015_004_24", std::nullopt}, DateCase{"2015-04-24", std::nullopt},
                    DateCase{"2015_04_24_", std::nullopt}, DateCase{" 2015_04_24", std::nullopt},
                    DateCase{"2015_+4_24", std::nullopt}, DateCase{"24.04.2015", std::nullopt}));

TEST(DateText, IsWrittenZeroPaddedAndReadsBackAsTheSameDay) {
  // Every field is zero-padded, the year to four digits, so year 5 writes 0005_01_02 and parses
  // back to the same day.
  const std::pair<year_month_day, const char*> cases[] = {{1901y / December / 31, "1901_12_31"},
                                                          {2015y / April / 24, "2015_04_24"},
                                                          {year{5} / January / 2, "0005_01_02"}};
  for (const auto& [date, text] : cases) {
    EXPECT_EQ(formatDateText(date), text);
    EXPECT_EQ(parseDateText(text), date);
  }
}

} // namespace
} // namespace sdcb
