#include "server/request_url.h"
#include "support/named_cases.h"

#include <gtest/gtest.h>

#include <string>

namespace sdcb {
namespace {

struct CommandCase {
  const char* name;
  std::string addressText;
  std::string user;
  std::string password;
  std::string_view path;
  std::string expected;
};

class CommandAddress : public testing::TestWithParam<CommandCase> {};

TEST_P(CommandAddress, PutsCredentialsAfterTheSchemeAndAppendsThePath) {
  const CommandCase& c = GetParam();
  const auto address = commandAddress(c.addressText, c.user, c.password, c.path);
  EXPECT_EQ(address.url, c.expected);
  EXPECT_EQ(address.error, "");
}

const CommandCase kCommandCases[] = {
    {"BareHostGetsSchemeAndCredentials", "192.168.0.100", "admin", "secret", kStoragePath,
     "http://admin:secret@192.168.0.100/goform/storage?cmd=get&file.count"},
    {"SchemeAlreadyThereWithPort", "http://192.168.0.100:8080", "admin", "secret", kRestartPath,
     "http://admin:secret@192.168.0.100:8080/goform/maintenance?cmd=set&restart=yes"},
    {"SystemInfoPath", "192.168.0.100", "admin", "secret", kSystemInfoPath,
     "http://admin:secret@192.168.0.100/goform/systeminfo?cmd=get"},
    {"TrailingSlashGivesDoubleSlash", "192.168.0.100/", "admin", "secret", kStoragePath,
     "http://admin:secret@192.168.0.100//goform/storage?cmd=get&file.count"},
    {"EmptyUserAndPasswordKeepColonAndAt", "192.168.0.100", "", "", kStoragePath,
     "http://:@192.168.0.100/goform/storage?cmd=get&file.count"},
    {"SchemeInAnyCase", "HTTP://192.168.0.100", "admin", "secret", kStoragePath,
     "http://admin:secret@192.168.0.100/goform/storage?cmd=get&file.count"},
    {"HttpsStaysHttps", "https://cam", "u", "p", kStoragePath,
     "https://u:p@cam/goform/storage?cmd=get&file.count"},
    {"HttpsInAnyCase", "HttPS://cam:8443", "u", "p", kStoragePath,
     "https://u:p@cam:8443/goform/storage?cmd=get&file.count"},
    {"PasswordWithAtColonSlashUnescaped", "192.168.0.100", "admin", "p@ss:w/rd", kStoragePath,
     "http://admin:p@ss:w/rd@192.168.0.100/goform/storage?cmd=get&file.count"},
    {"AddressTextNotTrimmed", " 192.168.0.100 ", "u", "p", kSystemInfoPath,
     "http://u:p@ 192.168.0.100 /goform/systeminfo?cmd=get"},
    {"OnlyASchemeAtTheStartCounts", "x http://cam/http://", "u", "p", kSystemInfoPath,
     "http://u:p@x http://cam/http:///goform/systeminfo?cmd=get"},
    {"EmptyAddressText", "", "u", "p", kSystemInfoPath, "http://u:p@/goform/systeminfo?cmd=get"},
};

SDCB_NAMED_CASES(CommandAddress, kCommandCases);

TEST(CommandAddressRefusal, OtherSchemesSendNothingAndNeverRepeatTheLogin) {
  const struct {
    std::string addressText;
    std::string scheme;
  } cases[] = {
      {"xhttp://admin:secret@cam", "xhttp"}, {"ftp://cam", "ftp"},
      {"FILE:///etc/passwd", "FILE"},        {"javascript://x", "javascript"},
      {"http+unix://cam", "http+unix"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.addressText);
    const auto address = commandAddress(c.addressText, "admin", "secret", kStoragePath);
    EXPECT_EQ(address.url, "");
    EXPECT_NE(address.error.find("http:// or https://"), std::string::npos) << address.error;
    EXPECT_NE(address.error.find(c.scheme + "://"), std::string::npos) << address.error;
    EXPECT_EQ(address.error.find("secret"), std::string::npos) << address.error;
    EXPECT_EQ(address.error.find("cam"), std::string::npos) << address.error;
    EXPECT_EQ(fileAddress(c.addressText, "/mnt/sd/a.avi"), "");
    EXPECT_EQ(parseServerAddress(c.addressText).scheme, "");
  }
}

struct FileCase {
  const char* name;
  std::string addressText;
  std::string entry;
  std::string expected;
};

class FileAddress : public testing::TestWithParam<FileCase> {};

TEST_P(FileAddress, JoinsAddressAndEntryWithoutCredentials) {
  const FileCase& c = GetParam();
  EXPECT_EQ(fileAddress(c.addressText, c.entry), c.expected);
}

const FileCase kFileCases[] = {
    {"BareHostGetsScheme", "192.168.0.100", "/mnt/sd/2024_05_01/2/C2_2024_05_01_12_30_45.avi",
     "http://192.168.0.100/mnt/sd/2024_05_01/2/C2_2024_05_01_12_30_45.avi"},
    {"SchemeAlreadyThere", "http://192.168.0.100:8080", "/mnt/sd/snapshort/chn1_a.jpg",
     "http://192.168.0.100:8080/mnt/sd/snapshort/chn1_a.jpg"},
    {"TrailingSlashGivesDoubleSlash", "192.168.0.100/", "/mnt/sd/a.avi",
     "http://192.168.0.100//mnt/sd/a.avi"},
    {"SchemeInAnyCase", "HTTP://cam", "/mnt/sd/a.avi", "http://cam/mnt/sd/a.avi"},
    {"Https", "hTTps://cam:8443", "/mnt/sd/a.avi", "https://cam:8443/mnt/sd/a.avi"},
    {"AddressTextNotTrimmed", " cam", "/mnt/a", "http:// cam/mnt/a"},
};

SDCB_NAMED_CASES(FileAddress, kFileCases);

struct SplitCase {
  const char* name;
  std::string address;
  std::string expectedAddress;
  std::string user;
  std::string password;
  bool hadUserInfo;
};

class SplitUserInfo : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitUserInfo, TakesTheCredentialsOutOfTheAddress) {
  const SplitCase& c = GetParam();
  const UserInfoSplit split = splitUserInfo(c.address);
  EXPECT_EQ(split.address, c.expectedAddress);
  EXPECT_EQ(split.user, c.user);
  EXPECT_EQ(split.password, c.password);
  EXPECT_EQ(split.hadUserInfo, c.hadUserInfo);
}

const SplitCase kSplitCases[] = {
    {"UserAndPassword", "http://admin:secret@192.168.0.100/goform/systeminfo?cmd=get",
     "http://192.168.0.100/goform/systeminfo?cmd=get", "admin", "secret", true},
    {"EmptyUserAndPassword", "http://:@cam:8080/x", "http://cam:8080/x", "", "", true},
    {"UserWithoutColonHasEmptyPassword", "http://admin@cam/x", "http://cam/x", "admin", "", true},
    {"SchemeInAnyCaseKeepsItsSpelling", "HtTp://u:p@cam/x", "HtTp://cam/x", "u", "p", true},
    {"PasswordRunsToTheLastAt", "http://admin:p@ss:w/rd@cam/x", "http://cam/x", "admin",
     "p@ss:w/rd", true},
    {"UserNameEndsAtFirstColon", "http://a:b:c@cam", "http://cam", "a", "b:c", true},
    {"NoAtIsNoUserInfo", "http://cam/goform/storage", "http://cam/goform/storage", "", "", false},
    {"NoSchemeIsNoUserInfo", "u:p@cam/x", "u:p@cam/x", "", "", false},
    {"Https", "https://u:p@cam:8443/x", "https://cam:8443/x", "u", "p", true},
    {"OtherSchemeIsNoUserInfo", "ftp://u:p@cam", "ftp://u:p@cam", "", "", false},
    {"SchemeNotAtTheStartIsNoUserInfo", " http://u:p@cam", " http://u:p@cam", "", "", false},
    {"EmptyAddress", "", "", "", "", false},
    {"SchemeOnly", "http://", "http://", "", "", false},
};

SDCB_NAMED_CASES(SplitUserInfo, kSplitCases);

struct RoundTripCase {
  const char* name;
  std::string addressText;
  std::string user;
  std::string password;
  std::string addressWithoutCredentials; // what a fetcher is left to navigate to
};

class CommandAddressRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(CommandAddressRoundTrip, GivesBackTheCredentialsIntact) {
  const RoundTripCase& c = GetParam();
  const UserInfoSplit split =
      splitUserInfo(commandAddress(c.addressText, c.user, c.password, kStoragePath).url);
  EXPECT_TRUE(split.hadUserInfo);
  EXPECT_EQ(split.user, c.user);
  EXPECT_EQ(split.password, c.password);
  EXPECT_EQ(split.address, c.addressWithoutCredentials + std::string(kStoragePath));
}

const RoundTripCase kRoundTripCases[] = {
    {"PlainCredentials", "192.168.0.100", "admin", "secret", "http://192.168.0.100"},
    {"SchemeAndPortInAddress", "http://192.168.0.100:8080", "admin", "secret",
     "http://192.168.0.100:8080"},
    {"EmptyCredentials", "cam", "", "", "http://cam"},
    {"PasswordWithAtColonSlash", "cam", "admin", "a@b:c/d", "http://cam"},
    {"PasswordOfAts", "cam", "admin", "@@", "http://cam"},
    {"UserWithAt", "cam", "me@home", "pw", "http://cam"},
    {"PasswordWithPercentAndSpace", "cam", "admin", "50% off", "http://cam"},
    {"HttpsWithAtInPassword", "HTTPS://cam", "admin", "a@b", "https://cam"},
};

SDCB_NAMED_CASES(CommandAddressRoundTrip, kRoundTripCases);

} // namespace
} // namespace sdcb
