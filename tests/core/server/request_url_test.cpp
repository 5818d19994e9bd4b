#include "core/server/request_url.h"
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
  // Where the request goes: the same address without the login, which travels beside it.
  std::string withoutLogin = c.expected;
  withoutLogin.erase(withoutLogin.find("://") + 3, c.user.size() + c.password.size() + 2);
  EXPECT_EQ(address.address, withoutLogin);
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
    {"PathPrefix", "cam.local:81/sub/dir", "u", "p", kSystemInfoPath,
     "http://u:p@cam.local:81/sub/dir/goform/systeminfo?cmd=get"},
    {"Ipv6InBrackets", "http://[fe80::1]:8080", "u", "p", kSystemInfoPath,
     "http://u:p@[fe80::1]:8080/goform/systeminfo?cmd=get"},
    {"UnderscoreInName", "my_cam", "u", "p", kSystemInfoPath,
     "http://u:p@my_cam/goform/systeminfo?cmd=get"},
    {"PasswordWithSpaceAndPercent", "cam", "admin", "50% off", kStoragePath,
     "http://admin:50% off@cam/goform/storage?cmd=get&file.count"},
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
    {"PathPrefix", "cam/sd-card", "/mnt/a.avi", "http://cam/sd-card/mnt/a.avi"},
};

SDCB_NAMED_CASES(FileAddress, kFileCases);

struct RefusedCase {
  const char* name;
  std::string addressText;
  std::string why; // a part of the error
};

class RefusedAddress : public testing::TestWithParam<RefusedCase> {};

// Whatever is refused is never sent, and the message never repeats the typed text, which may
// hold a password typed into the wrong field.
TEST_P(RefusedAddress, SendsNothingAndSaysWhatIsWrongWithoutRepeatingIt) {
  const RefusedCase& c = GetParam();
  const auto address = commandAddress(c.addressText, "admin", "secret", kStoragePath);
  EXPECT_EQ(address.url, "");
  EXPECT_EQ(address.address, "");
  EXPECT_NE(address.error.find(c.why), std::string::npos) << address.error;
  EXPECT_EQ(address.error.find("secret"), std::string::npos) << address.error;
  EXPECT_EQ(address.error.find("evil"), std::string::npos) << address.error;
  EXPECT_EQ(fileAddress(c.addressText, "/mnt/sd/a.avi"), "");
}

const RefusedCase kRefusedCases[] = {
    // The login would go to evil.example, with "P@cam/sub" as the password.
    {"AtInThePath", "cam/sub@evil.example", "\"@\""},
    {"AtWithSchemeAndPort", "http://127.0.0.1:80/x@evil:81", "\"@\""},
    {"LoginInTheAddress", "admin:secret@cam", "\"@\""},
    {"SpaceAroundIt", " 192.168.0.100 ", "white space"},
    {"SpaceInside", "cam 1", "white space"},
    {"SchemeNotAtTheStart", "x http://evil/", "white space"},
    {"Tab", "cam\tevil", "control"},
    {"NewLine", "cam\r\nHost: evil", "control"},
    {"RightToLeftOverride", "evil\xE2\x80\xAE.cam", "invisible"},
    {"ZeroWidthSpace", "cam\xE2\x80\x8B.evil", "invisible"},
    {"Backslash", "cam\\@evil", "\"@\""},
    {"BackslashAlone", "evil\\cam", "backslash"},
    {"Empty", "", "no host"},
    {"SchemeOnly", "http://", "no host"},
    {"PathOnly", "/evil", "no host"},
    {"PortOnly", ":8080", "no host"},
    {"EmptyPort", "cam:", "port"},
    {"PortZero", "cam:0", "port"},
    {"PortTooLarge", "cam:65536", "port"},
    {"PortNotANumber", "cam:http", "port"},
    {"PortTooLong", "cam:0000080", "port"},
    {"OtherCharacterInName", "evil!cam", "letters, digits"},
    {"NonAsciiName", "evil\xC3\xA9", "letters, digits"},
    {"QueryInName", "evil?x", "letters, digits"},
    {"UnclosedBracket", "[fe80::1", "IPv6"},
    {"NoIpv6InBrackets", "[evil]", "IPv6"},
    {"TextAfterBracket", "[::1]evil", "IPv6"},
    {"EmptyPortAfterBracket", "[::1]:", "port"},
};

SDCB_NAMED_CASES(RefusedAddress, kRefusedCases);

TEST(WithLoginHint, OnlyARefusedLoginSaysToCheckTheUserNameAndPassword) {
  EXPECT_EQ(withLoginHint("401 Unauthorized"),
            "401 Unauthorized (check the user name and password)");
  EXPECT_EQ(withLoginHint("403 Forbidden"), "403 Forbidden");
  EXPECT_EQ(withLoginHint("connection refused 401"), "connection refused 401");
}

} // namespace
} // namespace sdcb
