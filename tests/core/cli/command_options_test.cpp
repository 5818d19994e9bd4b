#include "core/cli/command_options.h"
#include "core/server/key_pin.h"

#include "support/named_cases.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace sdcb {
namespace {

using namespace std::chrono;
using Args = std::vector<std::string>;

constexpr year_month_day ymd(int y, unsigned m, unsigned d) {
  return year_month_day{year{y}, month{m}, day{d}};
}

struct DateWordCase {
  const char* name;
  const char* word;
  year_month_day today;
  std::optional<year_month_day> expected;
};

class DateWord : public testing::TestWithParam<DateWordCase> {};

TEST_P(DateWord, IsReadRelativeToToday) {
  const DateWordCase& c = GetParam();
  EXPECT_EQ(parseDateWord(c.word, c.today), c.expected);
}

const DateWordCase dateWordCases[] = {
    {"Hyphenated", "2024-03-05", ymd(2030, 1, 1), ymd(2024, 3, 5)},
    {"Underscored", "2024_03_05", ymd(2030, 1, 1), ymd(2024, 3, 5)},
    {"ShortMonthAndDay", "2024-3-5", ymd(2030, 1, 1), ymd(2024, 3, 5)},
    {"Today", "today", ymd(2024, 3, 1), ymd(2024, 3, 1)},
    {"YesterdayInTheMonth", "yesterday", ymd(2024, 3, 15), ymd(2024, 3, 14)},
    {"YesterdayAcrossALeapDay", "yesterday", ymd(2024, 3, 1), ymd(2024, 2, 29)},
    {"YesterdayAcrossTheYear", "yesterday", ymd(2025, 1, 1), ymd(2024, 12, 31)},
    {"NoSuchDay", "2023-02-29", ymd(2030, 1, 1), std::nullopt},
    {"MixedSeparators", "2024-03_05", ymd(2030, 1, 1), std::nullopt},
    {"Slashes", "2024/03/05", ymd(2030, 1, 1), std::nullopt},
    {"DayFirst", "05-03-2024", ymd(2030, 1, 1), std::nullopt},
    {"WordInCapitals", "Yesterday", ymd(2030, 1, 1), std::nullopt},
    {"OtherWord", "tomorrow", ymd(2030, 1, 1), std::nullopt},
    {"Empty", "", ymd(2030, 1, 1), std::nullopt},
    {"TrailingText", "2024-03-05x", ymd(2030, 1, 1), std::nullopt},
};
SDCB_NAMED_CASES(DateWord, dateWordCases);

struct CameraCase {
  const char* name;
  const char* text;
  std::optional<std::array<bool, 4>> expected;
};

class CameraList : public testing::TestWithParam<CameraCase> {};

TEST_P(CameraList, NamesDigitsZeroToThree) {
  EXPECT_EQ(parseCameraList(GetParam().text), GetParam().expected);
}

const CameraCase cameraCases[] = {
    {"One", "2", std::array{false, false, true, false}},
    {"Several", "0,1,3", std::array{true, true, false, true}},
    {"AnyOrderAndRepeats", "3,0,3", std::array{true, false, false, true}},
    {"CameraFour", "0,4", std::nullopt},
    {"Empty", "", std::nullopt},
    {"TrailingComma", "0,1,", std::nullopt},
    {"Blanks", "0, 1", std::nullopt},
    {"TwoDigits", "01", std::nullopt},
};
SDCB_NAMED_CASES(CameraList, cameraCases);

TEST(WantsCommandLine, OnlyWhenAnArgumentIsAnOptionOfOurs) {
  EXPECT_FALSE(wantsCommandLine({}));
  // Qt's own start-up options have one dash; they still open the window.
  EXPECT_FALSE(wantsCommandLine({"-platform", "offscreen"}));
  EXPECT_TRUE(wantsCommandLine({"--download"}));
  EXPECT_TRUE(wantsCommandLine({"-h"}));
  EXPECT_TRUE(wantsCommandLine({"--bogus"}));
}

struct CommandCase {
  const char* name;
  Args args = {};
  // Empty: the command line is valid, and the fields below say what it gives; else a part of
  // the error text.
  std::string error = {};
  CommandMode mode = CommandMode::Download;
  std::optional<year_month_day> from = std::nullopt;
  std::optional<year_month_day> to = std::nullopt;
  std::optional<ListingMode> listingMode = std::nullopt;
  std::optional<std::array<bool, 4>> cameras = std::nullopt;
  std::optional<std::string> into = std::nullopt;
  std::optional<std::string> settingsFile = std::nullopt;
  std::optional<int> connections = std::nullopt;
  std::optional<long long> limitRateBytes = std::nullopt;
  std::optional<std::string> trustKey = std::nullopt;
  std::optional<seconds> fromTime = std::nullopt;
  std::optional<seconds> toTime = std::nullopt;
  bool onlyNew = false;
  std::optional<std::string> manifest = std::nullopt;
};

class CommandLine : public testing::TestWithParam<CommandCase> {};

constexpr year_month_day kToday = ymd(2024, 6, 10);

TEST_P(CommandLine, IsReadOrRefusedWithAReason) {
  const CommandCase& c = GetParam();
  const ParsedCommand parsed = parseCommandLine(c.args, kToday);
  if (!c.error.empty()) {
    EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
    return;
  }
  ASSERT_EQ(parsed.error, "");
  const CommandOptions& o = parsed.options;
  EXPECT_EQ(o.mode, c.mode);
  EXPECT_EQ(o.from, c.from);
  EXPECT_EQ(o.to, c.to);
  EXPECT_EQ(o.listingMode, c.listingMode);
  EXPECT_EQ(o.cameras, c.cameras);
  EXPECT_EQ(o.into, c.into);
  EXPECT_EQ(o.settingsFile, c.settingsFile);
  EXPECT_EQ(o.connections, c.connections);
  EXPECT_EQ(o.limitRateBytes, c.limitRateBytes);
  EXPECT_EQ(o.trustKey, c.trustKey);
  EXPECT_EQ(o.fromTime, c.fromTime);
  EXPECT_EQ(o.toTime, c.toTime);
  EXPECT_EQ(o.onlyNew, c.onlyNew);
  EXPECT_EQ(o.manifest, c.manifest);
}

constexpr seconds hms(int h, int m, int s = 0) {
  return hours{h} + minutes{m} + seconds{s};
}

const std::string kPin = keyPin(std::string(32, '\x7F'));

const CommandCase commandCases[] = {
    {.name = "DownloadAlone", .args = {"--download"}},
    {.name = "ListAlone", .args = {"--list"}, .mode = CommandMode::List},
    {.name = "DailyRoutine",
     .args = {"--download", "--from", "yesterday", "--to", "yesterday"},
     .from = ymd(2024, 6, 9),
     .to = ymd(2024, 6, 9)},
    {.name = "EveryOption",
     .args = {"--from", "2024-06-01", "--to=2024_06_03", "--snapshots", "--cameras", "0,2",
              "--into", "/tmp/x", "--settings=/etc/s.ini", "--download"},
     .from = ymd(2024, 6, 1),
     .to = ymd(2024, 6, 3),
     .listingMode = ListingMode::Jpg,
     .cameras = std::array{true, false, true, false},
     .into = "/tmp/x",
     .settingsFile = "/etc/s.ini"},
    {.name = "RecordingsWhateverTheFileSays",
     .args = {"--list", "--recordings"},
     .mode = CommandMode::List,
     .listingMode = ListingMode::Avi},
    {.name = "OneOpenEnd",
     .args = {"--list", "--to", "today"},
     .mode = CommandMode::List,
     .to = kToday},
    {.name = "ModeGivenTwice", .args = {"--list", "--list"}, .mode = CommandMode::List},
    {.name = "HelpWinsOverAnything", .args = {"--bogus", "--help"}, .mode = CommandMode::Help},
    {.name = "ShortHelp", .args = {"-h"}, .mode = CommandMode::Help},
    {.name = "UnknownOption",
     .args = {"--download", "--bogus"},
     .error = "unknown option: --bogus"},
    {.name = "StrayWord",
     .args = {"--download", "today"},
     .error = "unexpected argument (argument 2)"},
    {.name = "SingleDashOption", .args = {"--list", "-v"}, .error = "unknown option: -v"},
    {.name = "NoMode",
     .args = {"--from", "today"},
     .error = "--download, --list, --verify or --help"},
    {.name = "BothModes", .args = {"--download", "--list"}, .error = "exclude each other"},
    {.name = "BothKinds",
     .args = {"--list", "--snapshots", "--recordings"},
     .error = "exclude each other"},
    {.name = "MissingDate", .args = {"--download", "--from"}, .error = "--from needs a DATE"},
    {.name = "BadDate",
     .args = {"--download", "--to", "2024-13-01"},
     .error = "invalid DATE for --to (a day that exists"},
    {.name = "RangeBackwards",
     .args = {"--download", "--from", "today", "--to", "yesterday"},
     .error = "--from is after --to"},
    {.name = "BadCameras", .args = {"--list", "--cameras", "1,5"}, .error = "invalid camera list"},
    {.name = "EmptyFolder", .args = {"--download", "--into="}, .error = "--into needs a path"},
    {.name = "FolderWithAPlainListing",
     .args = {"--list", "--into", "/tmp"},
     .error = "--into belongs to --download and --verify, and to --list with --new"},
    {.name = "ValueOnAFlag", .args = {"--download=yes"}, .error = "takes no value"},
    {.name = "TransferOptions",
     .args = {"--download", "--connections", "4", "--limit-rate=512k", "--trust-key", kPin},
     .connections = 4,
     .limitRateBytes = 512 * 1024,
     .trustKey = kPin},
    {.name = "NoRateCap", .args = {"--download", "--limit-rate", "0"}, .limitRateBytes = 0},
    {.name = "TrustedKeyForAListing",
     .args = {"--list", "--trust-key=" + kPin},
     .mode = CommandMode::List,
     .trustKey = kPin},
    {.name = "ConnectionsBelowOne",
     .args = {"--download", "--connections", "0"},
     .error = "invalid number for --connections (1 to 4)"},
    {.name = "ConnectionsAboveFour",
     .args = {"--download", "--connections=5"},
     .error = "invalid number for --connections"},
    {.name = "ConnectionsSigned",
     .args = {"--download", "--connections", "+2"},
     .error = "invalid number for --connections"},
    {.name = "ConnectionsMissing",
     .args = {"--download", "--connections"},
     .error = "--connections needs a number"},
    {.name = "ConnectionsWithList",
     .args = {"--list", "--connections", "2"},
     .error = "--connections belongs to --download, not to --list"},
    {.name = "NegativeRate",
     .args = {"--download", "--limit-rate", "-1"},
     .error = "invalid RATE for --limit-rate"},
    {.name = "RateMissing", .args = {"--download", "--limit-rate"}, .error = "needs a RATE"},
    {.name = "RateWithList",
     .args = {"--list", "--limit-rate", "1M"},
     .error = "--limit-rate belongs to --download"},
    {.name = "KeyNotAPin",
     .args = {"--download", "--trust-key", "sha256//abc"},
     .error = "invalid key for --trust-key"},
    {.name = "KeyMissing", .args = {"--download", "--trust-key"}, .error = "--trust-key needs"},
    {.name = "MissingSettingsPath",
     .args = {"--list", "--settings"},
     .error = "--settings needs a path"},
    // Times of day.
    {.name = "IncidentWindow",
     .args = {"--download", "--from", "2026-12-10T14:00", "--to", "2026-12-10T14:45", "--cameras",
              "0,1,2,3", "--into", "incident", "--manifest", "incident/manifest.csv"},
     .from = ymd(2026, 12, 10),
     .to = ymd(2026, 12, 10),
     .cameras = std::array{true, true, true, true},
     .into = "incident",
     .fromTime = hms(14, 0),
     .toTime = hms(14, 45, 59),
     .manifest = "incident/manifest.csv"},
    {.name = "TimesWithSeconds",
     .args = {"--list", "--from=2026_12_10T14:00:05", "--to", "2026-12-10T14:00:05"},
     .mode = CommandMode::List,
     .from = ymd(2026, 12, 10),
     .to = ymd(2026, 12, 10),
     .fromTime = hms(14, 0, 5),
     .toTime = hms(14, 0, 5)},
    {.name = "TimeOnAWord",
     .args = {"--list", "--from", "yesterdayT9:05"},
     .mode = CommandMode::List,
     .from = ymd(2024, 6, 9),
     .fromTime = hms(9, 5)},
    {.name = "LastMinuteOfTheDay",
     .args = {"--list", "--to", "todayT23:59"},
     .mode = CommandMode::List,
     .to = kToday,
     .toTime = hms(23, 59, 59)},
    {.name = "LaterEndWithoutTimeDropsTheEarlierTime",
     .args = {"--list", "--from", "todayT10:00", "--from", "today"},
     .mode = CommandMode::List,
     .from = kToday},
    {.name = "SameMinuteBothEnds",
     .args = {"--list", "--from", "todayT14:30:59", "--to", "todayT14:30"},
     .mode = CommandMode::List,
     .from = kToday,
     .to = kToday,
     .fromTime = hms(14, 30, 59),
     .toTime = hms(14, 30, 59)},
    {.name = "TimesBackwardsOnOneDay",
     .args = {"--list", "--from", "todayT14:31", "--to", "todayT14:30:59"},
     .error = "--from is after --to"},
    {.name = "FromTimeAfterAWholeToDayIsFine",
     .args = {"--list", "--from", "todayT23:59:59", "--to", "today"},
     .mode = CommandMode::List,
     .from = kToday,
     .to = kToday,
     .fromTime = hms(23, 59, 59)},
    {.name = "HourBeyondTheDay",
     .args = {"--list", "--from", "todayT24:00"},
     .error = "invalid time for --from (HH:MM or HH:MM:SS"},
    {.name = "TimeWithoutMinutes",
     .args = {"--list", "--to", "2026-12-10T14"},
     .error = "invalid time for --to"},
    {.name = "EmptyTime", .args = {"--list", "--to", "2026-12-10T"}, .error = "invalid time"},
    {.name = "LowerCaseSeparator",
     .args = {"--list", "--to", "2026-12-10t14:00"},
     .error = "invalid DATE for --to"},
    {.name = "TimeWithoutADate", .args = {"--list", "--to", "T14:00"}, .error = "invalid DATE"},
    {.name = "BadDateBeforeAGoodTime",
     .args = {"--list", "--from", "2026-13-10T14:00"},
     .error = "invalid DATE for --from"},
    // --new and --manifest.
    {.name = "DailyCatchUp", .args = {"--download", "--new"}, .onlyNew = true},
    {.name = "NewListing",
     .args = {"--list", "--new", "--into", "/srv/cams"},
     .mode = CommandMode::List,
     .into = "/srv/cams",
     .onlyNew = true},
    {.name = "ListingWithManifest",
     .args = {"--list", "--manifest=list.csv", "--into", "/srv/cams"},
     .mode = CommandMode::List,
     .into = "/srv/cams",
     .manifest = "list.csv"},
    {.name = "NewWithAValue", .args = {"--download", "--new=yes"}, .error = "--new takes no value"},
    {.name = "ManifestMissing",
     .args = {"--download", "--manifest"},
     .error = "--manifest needs a path"},
    {.name = "ManifestEmpty",
     .args = {"--download", "--manifest="},
     .error = "--manifest needs a path"},
    // --verify.
    {.name = "VerifyAlone", .args = {"--verify"}, .mode = CommandMode::Verify},
    {.name = "VerifyAFolder",
     .args = {"--verify", "--into", "/srv/cams", "--settings", "s.ini"},
     .mode = CommandMode::Verify,
     .into = "/srv/cams",
     .settingsFile = "s.ini"},
    {.name = "VerifyAndDownload",
     .args = {"--download", "--verify"},
     .error = "--download and --verify exclude each other"},
    {.name = "ListAndVerify",
     .args = {"--verify", "--list"},
     .error = "--verify and --list exclude each other"},
    {.name = "VerifyWithAValue", .args = {"--verify=all"}, .error = "--verify takes no value"},
};
SDCB_NAMED_CASES(CommandLine, commandCases);

struct VerifyOptionCase {
  const char* name;
  Args extra;
  std::string error;
};

class VerifyOptions : public testing::TestWithParam<VerifyOptionCase> {};

// Verifying reads the folder alone: an option of the listing or the transfer is refused rather
// than silently ignored, since the user expects it to narrow the check.
TEST_P(VerifyOptions, AreRefusedWhenTheyBelongToAnotherMode) {
  Args args = {"--verify"};
  args.insert(args.end(), GetParam().extra.begin(), GetParam().extra.end());
  EXPECT_EQ(parseCommandLine(args, kToday).error, GetParam().error);
}

const VerifyOptionCase verifyOptionCases[] = {
    {"From", {"--from", "today"}, "--from belongs to --download or --list, not to --verify"},
    {"To", {"--to", "today"}, "--to belongs to --download or --list, not to --verify"},
    {"Snapshots", {"--snapshots"}, "--snapshots belongs to --download or --list, not to --verify"},
    {"Recordings",
     {"--recordings"},
     "--recordings belongs to --download or --list, not to --verify"},
    {"Cameras", {"--cameras", "0"}, "--cameras belongs to --download or --list, not to --verify"},
    {"New", {"--new"}, "--new belongs to --download or --list, not to --verify"},
    {"Manifest",
     {"--manifest", "m.csv"},
     "--manifest belongs to --download or --list, not to --verify"},
    {"TrustKey",
     {"--trust-key", kPin},
     "--trust-key belongs to --download or --list, not to --verify"},
    {"Connections", {"--connections", "2"}, "--connections belongs to --download, not to --verify"},
    {"LimitRate", {"--limit-rate", "1M"}, "--limit-rate belongs to --download, not to --verify"},
};
SDCB_NAMED_CASES(VerifyOptions, verifyOptionCases);

struct TimeWordCase {
  const char* name;
  const char* word;
  std::optional<TimeWord> expected;
};

class TimeOfDayWord : public testing::TestWithParam<TimeWordCase> {};

TEST_P(TimeOfDayWord, StandsForItsFirstAndLastSecond) {
  EXPECT_EQ(parseTimeWord(GetParam().word), GetParam().expected);
}

const TimeWordCase timeWordCases[] = {
    {"Minute", "14:30", TimeWord{hms(14, 30), hms(14, 30, 59)}},
    {"Second", "14:30:15", TimeWord{hms(14, 30, 15), hms(14, 30, 15)}},
    {"Midnight", "00:00", TimeWord{hms(0, 0), hms(0, 0, 59)}},
    {"OneDigitHour", "9:05", TimeWord{hms(9, 5), hms(9, 5, 59)}},
    {"LastSecond", "23:59:59", TimeWord{hms(23, 59, 59), hms(23, 59, 59)}},
    {"HourTwentyFour", "24:00", std::nullopt},
    {"MinuteSixty", "12:60", std::nullopt},
    {"LeapSecond", "23:59:60", std::nullopt},
    {"OneDigitMinute", "12:5", std::nullopt},
    {"ThreeDigitHour", "012:00", std::nullopt},
    {"HourAlone", "12", std::nullopt},
    {"TrailingColon", "12:30:", std::nullopt},
    {"Fraction", "12:30:15.5", std::nullopt},
    {"Zone", "12:30Z", std::nullopt},
    {"Blank", "12: 30", std::nullopt},
    {"Signed", "+1:30", std::nullopt},
    {"Empty", "", std::nullopt},
};
SDCB_NAMED_CASES(TimeOfDayWord, timeWordCases);

// A mistyped command line may hold a password: a login in an address given where no argument
// belongs, an option of some other tool, a password where a DATE or camera list belongs. The
// error says what is wrong without repeating it.
struct HostileCase {
  const char* name;
  Args args;
  std::string error; // a part of the error text
};

class HostileArguments : public testing::TestWithParam<HostileCase> {};

constexpr const char* kSecret = "hunter2";

TEST_P(HostileArguments, AreRefusedWithoutRepeatingTheSecret) {
  const HostileCase& c = GetParam();
  const ParsedCommand parsed = parseCommandLine(c.args, kToday);
  EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
  EXPECT_EQ(parsed.error.find(kSecret), std::string::npos) << parsed.error;
}

const HostileCase hostileCases[] = {
    {"AddressWithALogin", {"--list", "http://admin:hunter2@cam"}, "unexpected argument"},
    {"BarePassword", {"--download", "--from", "today", "hunter2"}, "(argument 4)"},
    {"PasswordOptionWithValue", {"--list", "--password=hunter2"}, "unknown option: --password"},
    {"PasswordOptionThenValue", {"--list", "--password", "hunter2"}, "unknown option: --password"},
    {"ShortOptionWithValue", {"--list", "-p=hunter2"}, "unknown option: -p"},
    {"OptionNameHoldingALogin", {"--list", "--admin:hunter2@cam"}, "unknown option (argument 2)"},
    {"OptionNameHoldingAnAddress", {"--list", "--http://hunter2@cam=x"}, "unknown option ("},
    {"OptionNameWithAnotherSign", {"--list", "--hunter2!"}, "unknown option ("},
    {"OptionNameWithAControlCharacter", {"--list", "--hunter2\x1b[2J"}, "unknown option ("},
    {"OptionNameNotUtf8", {"--list", "--hunter2\xff"}, "unknown option ("},
    {"PasswordAsDate", {"--list", "--from", "hunter2"}, "invalid DATE for --from"},
    {"AddressAsDate", {"--list", "--to=http://admin:hunter2@cam"}, "invalid DATE for --to"},
    {"PasswordAsCameras", {"--list", "--cameras", "hunter2"}, "invalid camera list"},
    {"ValueOnAFlag", {"--snapshots=hunter2", "--list"}, "--snapshots takes no value"},
    {"ValueOnTheMode", {"--download=hunter2"}, "--download takes no value"},
    {"PasswordAsConnections", {"--download", "--connections", "hunter2"}, "for --connections"},
    {"PasswordAsRate", {"--download", "--limit-rate=hunter2"}, "invalid RATE for --limit-rate"},
    {"PasswordAsKey", {"--download", "--trust-key", "sha256//hunter2"}, "for --trust-key"},
    {"PasswordAsTime", {"--list", "--from", "todayThunter2"}, "invalid time for --from"},
    {"PasswordAfterADate", {"--list", "--to=2024-06-01Thunter2"}, "invalid time for --to"},
    {"ValueOnNew", {"--list", "--new=hunter2"}, "--new takes no value"},
    {"ValueOnVerify", {"--verify=hunter2"}, "--verify takes no value"},
    {"PasswordAsAManifestWithVerify", {"--verify", "--manifest", "hunter2"}, "--manifest belongs"},
};
SDCB_NAMED_CASES(HostileArguments, hostileCases);

struct RateCase {
  const char* name;
  const char* text;
  std::optional<long long> bytes;
};

class Rate : public testing::TestWithParam<RateCase> {};

TEST_P(Rate, IsBytesPerSecondWithAnOptionalBinarySuffix) {
  EXPECT_EQ(parseRate(GetParam().text), GetParam().bytes);
}

constexpr long long kMaxRate = std::numeric_limits<long long>::max();

const RateCase rateCases[] = {
    {"Zero", "0", 0},
    {"Bytes", "1500", 1500},
    {"LeadingZeros", "007", 7},
    {"SmallK", "500k", 500 * 1024},
    {"CapitalK", "500K", 500 * 1024},
    {"SmallM", "2m", 2 * 1024 * 1024},
    {"CapitalM", "2M", 2 * 1024 * 1024},
    {"ZeroWithSuffix", "0k", 0},
    {"Largest", "9223372036854775807", kMaxRate},
    {"LargestInM", "8796093022207M", 8796093022207LL * 1024 * 1024},
    {"Empty", "", std::nullopt},
    {"SuffixAlone", "k", std::nullopt},
    {"Negative", "-1", std::nullopt},
    {"Plus", "+1", std::nullopt},
    {"Decimal", "1.5M", std::nullopt},
    {"Hexadecimal", "0x10", std::nullopt},
    {"OtherSuffix", "5G", std::nullopt},
    {"TwoSuffixes", "5kk", std::nullopt},
    {"UnitSpelledOut", "5kB", std::nullopt},
    {"Blank", "5 k", std::nullopt},
    {"LeadingBlank", " 5", std::nullopt},
    {"BeyondLongLong", "9223372036854775808", std::nullopt},
    {"BeyondLongLongInK", "9007199254740992k", std::nullopt},
    {"BeyondLongLongInM", "8796093022208M", std::nullopt},
};
SDCB_NAMED_CASES(Rate, rateCases);

TEST(CommandUsage, NamesEveryOptionAndTheExitStatus) {
  const std::string usage = commandUsage("SDCardBrowser");
  for (const char* word : {"--download", "--list", "--help", "--from", "--to", "--snapshots",
                           "--recordings", "--cameras", "--into", "--settings", "--connections",
                           "--limit-rate", "--trust-key", "2026-12-10T14:30", "Exit status"})
    EXPECT_NE(usage.find(word), std::string::npos) << word;
}

} // namespace
} // namespace sdcb
