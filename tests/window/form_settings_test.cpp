// The window's start-up and close against the settings file beside the executable.
#include "support/form_fixture.h"

#include "core/server/key_pin.h"
#include "core/settings/app_version.h"

#include "platform/check_list.h"
#include "platform/date_picker.h"
#include "platform/directory_edit.h"
#include "platform/edit_box.h"
#include "platform/glow_button.h"
#include "platform/html_check_box.h"
#include "platform/memo.h"
#include "platform/picture_view.h"
#include "platform/spin_edit.h"

#include <QDir>
#include <QFileDevice>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The date is formatted as yyyy_MM_dd, the form used in the settings file.
QString dateText(const sdcb::DatePicker* picker) {
  return picker->date().toString(QStringLiteral("yyyy_MM_dd"));
}

// Without a settings file the window shows its built-in defaults and creates no file. Closing then
// writes fifteen keys in a fixed order with '\n' line ends.
TEST(FormStartup, WithoutASettingsFileShowsTheDefaultsAndWritesNothingUntilClose) {
  FormFixture f;
  auto form = f.make();
  EXPECT_EQ(form->IPURL_AdvEdit->text(), "192.168.0.100");
  EXPECT_EQ(form->User_AdvEdit->text(), "admin");
  EXPECT_EQ(form->PW_AdvEdit->text(), "hvrmwqz4");
  // The executable's folder with the system's separator at its end ("\" on Windows).
  EXPECT_EQ(form->AdvDirectoryEdit1->text(), QDir::toNativeSeparators(f.dir.path() + "/"));
  for (auto* cam :
       {form->Cam0_CheckBox, form->Cam1_CheckBox, form->Cam2_CheckBox, form->Cam3_CheckBox})
    EXPECT_TRUE(cam->isChecked());
  EXPECT_FALSE(form->AVIJPG_Checkbox->isChecked());
  EXPECT_EQ(form->Play_AdvGlowButton->text(), "Play AVI");
  EXPECT_EQ(form->AVIJPG_Checkbox->caption(), "AVI");
  EXPECT_EQ(dateText(form->Ab_Date), "2015_01_01");
  EXPECT_EQ(dateText(form->Bis_Date), "2015_02_01");
  EXPECT_EQ(form->Ab_Date->time(), QTime(0, 0, 1));
  EXPECT_EQ(form->Bis_Date->time(), QTime(23, 59, 59));
  EXPECT_FALSE(form->Clear_AdvCheckBox->isChecked());
  EXPECT_EQ(form->Clear_AdvSpinEdit->value(), 5);
  EXPECT_EQ(form->State.ProgramDir, QDir::toNativeSeparators(f.dir.path() + "/"));
  EXPECT_EQ(form->HTMLCheckList1->count(), 0);
  EXPECT_FALSE(form->Download_AdvGlowButton->isEnabled());
  EXPECT_FALSE(form->Play_AdvGlowButton->isEnabled());
  EXPECT_TRUE(form->Reboot_AdvGlowButton->isEnabled());
  EXPECT_TRUE(form->AdvGlowButton1->isEnabled());
  EXPECT_TRUE(form->Memo1->isHidden());
  EXPECT_TRUE(form->ImageEnView1->isHidden());
  // The expected title is a string literal joined at compile time with the version macro.
  EXPECT_EQ(form->windowTitle(), "SD Card Browser " SDCB_VERSION);
  EXPECT_FALSE(f.iniExists());
  EXPECT_TRUE(f.errors.isEmpty());

  form->close();
  const QByteArray expected = "[IP_Cam]\n"
                              "URL=192.168.0.100\n"
                              "UserName=admin\n"
                              "Password=hvrmwqz4\n"
                              "Directory=" +
                              QDir::toNativeSeparators(f.dir.path() + "/").toUtf8() +
                              "\n"
                              "Last_Day=0\n"
                              "Auto_Close=0\n"
                              "Auto_Clear=0\n"
                              "Clear=5\n"
                              "AVIJPG=0\n"
                              "Cam0=1\n"
                              "Cam1=1\n"
                              "Cam2=1\n"
                              "Cam3=1\n"
                              "Ab_Date=2015_01_01\n"
                              "Bis_Date=2015_02_01\n";
  EXPECT_EQ(f.readIni(), expected);
#ifndef _WIN32
  // It holds the password: readable and writable by its owner only. (Windows gives a new file
  // the access list of its folder, the user's own.)
  namespace fs = std::filesystem;
  EXPECT_EQ(fs::status(f.iniPath().toStdString()).permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
#endif
}

// ini holds the lines after the section header, and check asserts what the window made of them.
struct SettingsCase {
  const char* name;
  const char* ini;
  std::function<void(TForm1&)> check;
};

class FormSettingsRead : public testing::TestWithParam<SettingsCase> {};

// Every case uses '\r\n' line ends and must end with no error reported.
TEST_P(FormSettingsRead, AppliesTheValueAsTheTypeRulesSay) {
  FormFixture f;
  f.writeIni(QByteArray("[IP_Cam]\r\n") + GetParam().ini);
  auto form = f.make();
  GetParam().check(*form);
  EXPECT_TRUE(f.errors.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormSettingsRead,
    testing::Values(SettingsCase{"NonNumberGivesTheDefault", "Cam0=yes\r\n",
                                 [](TForm1& w) { EXPECT_TRUE(w.Cam0_CheckBox->isChecked()); }},
                    SettingsCase{"AnyNonZeroNumberIsTrue", "Last_Day=2\r\n",
                                 [](TForm1& w) { EXPECT_TRUE(w.Auto_save_checkbox->isChecked()); }},
                    SettingsCase{"HexadecimalNumber", "Clear=0x1E\r\n",
                                 [](TForm1& w) { EXPECT_EQ(w.Clear_AdvSpinEdit->value(), 30); }},
                    SettingsCase{"ClearBelowOneBecomesOne", "Clear=0\r\n",
                                 [](TForm1& w) { EXPECT_EQ(w.Clear_AdvSpinEdit->value(), 1); }},
                    SettingsCase{"ClearAboveTheLimitBecomes365", "Clear=400\r\n",
                                 [](TForm1& w) { EXPECT_EQ(w.Clear_AdvSpinEdit->value(), 365); }},
                    SettingsCase{"ClearNotANumberIsFive", "Clear=abc\r\n",
                                 [](TForm1& w) { EXPECT_EQ(w.Clear_AdvSpinEdit->value(), 5); }},
                    SettingsCase{"EmptyUrlStaysEmpty", "URL=\r\n",
                                 [](TForm1& w) { EXPECT_EQ(w.IPURL_AdvEdit->text(), ""); }},
                    SettingsCase{
                        "KeyInAnotherCase", "url = 10.1.2.3:8080 \r\n",
                        [](TForm1& w) { EXPECT_EQ(w.IPURL_AdvEdit->text(), "10.1.2.3:8080"); }},
                    SettingsCase{"AllCamerasOffStayOff", "Cam0=0\r\nCam1=0\r\nCam2=0\r\nCam3=0\r\n",
                                 [](TForm1& w) {
                                   EXPECT_FALSE(w.Cam0_CheckBox->isChecked());
                                   EXPECT_FALSE(w.Cam3_CheckBox->isChecked());
                                 }},
                    SettingsCase{"DatesOutOfOrderAreAppliedAsTheyStand",
                                 "Ab_Date=2015_03_01\r\nBis_Date=2015_02_01\r\n",
                                 [](TForm1& w) {
                                   EXPECT_EQ(dateText(w.Ab_Date), "2015_03_01");
                                   EXPECT_EQ(dateText(w.Bis_Date), "2015_02_01");
                                 }},
                    SettingsCase{"ABadDateFallsBackAloneAndLaterKeysStillCount",
                                 "Ab_Date=2015_13_01\r\nBis_Date=2015_06_30\r\n",
                                 [](TForm1& w) {
                                   // Only the bad Ab_Date, with month 13, falls back to its
                                   // default date and time; the Bis_Date after it still applies.
                                   EXPECT_EQ(dateText(w.Ab_Date), "2015_01_01");
                                   EXPECT_EQ(w.Ab_Date->time(), QTime(0, 0, 1));
                                   EXPECT_EQ(dateText(w.Bis_Date), "2015_06_30");
                                 }},
                    SettingsCase{"JpgModeSetsTheCaptions", "AVIJPG=1\r\n",
                                 [](TForm1& w) {
                                   EXPECT_TRUE(w.AVIJPG_Checkbox->isChecked());
                                   EXPECT_EQ(w.Play_AdvGlowButton->text(), "Show JPG");
                                   EXPECT_EQ(w.AVIJPG_Checkbox->caption(), "JPG");
                                 }},
                    SettingsCase{"TheFirstOfTwoKeysCounts", "UserName=first\r\nUSERNAME=second\r\n",
                                 [](TForm1& w) { EXPECT_EQ(w.User_AdvEdit->text(), "first"); }}),
    [](const testing::TestParamInfo<SettingsCase>& info) { return std::string(info.param.name); });

// These are two different pins made by keyPin from different 32-byte inputs: one to trust and one
// to replace it with.
const QByteArray kPin = QByteArray::fromStdString(sdcb::keyPin(std::string(32, '\x11')));
const QByteArray kOtherPin = QByteArray::fromStdString(sdcb::keyPin(std::string(32, '\x22')));

// The fifteen keys as a fresh file holds them, in a folder f.
QByteArray fifteenKeys(const FormFixture& f) {
  // The lines end in '\n' as a window-written file does, so a key appended later must match them.
  return "[IP_Cam]\nURL=192.168.0.100\nUserName=admin\nPassword=hvrmwqz4\nDirectory=" +
         QDir::toNativeSeparators(f.dir.path() + "/").toUtf8() +
         "\nLast_Day=0\nAuto_Close=0\nAuto_Clear=0\nClear=5\nAVIJPG=0\nCam0=1\nCam1=1\n"
         "Cam2=1\nCam3=1\nAb_Date=2015_01_01\nBis_Date=2015_02_01\n";
}

// Connections, MaxRate and TrustedKey have no controls, and their defaults are 1, 0 and empty.
// Connections 9 and MaxRate -4 are out of range and fall back, 0x10 reads as 16, and text that is
// not a whole pin, even one with a single character cut off, is dropped.
TEST(FormStartup, ReadsTheKeysWithoutControlsByTheirOwnLimits) {
  struct Case {
    const char* name;
    QByteArray lines;
    int connections;
    int maxRate;
    QByteArray trustedKey;
  };
  const Case cases[] = {
      {"None", "", 1, 0, ""},
      {"AllSet", "Connections=3\r\nMaxRate=256\r\nTrustedKey=" + kPin + "\r\n", 3, 256, kPin},
      {"InAnyCaseAndOrder", "trustedkey=" + kPin + "\r\nMAXRATE=0x10\r\nconnections=4\r\n", 4, 16,
       kPin},
      {"OutOfRange", "Connections=9\r\nMaxRate=-4\r\n", 1, 0, ""},
      {"NoPinIsNone", "TrustedKey=sha256//not-a-key=\r\n", 1, 0, ""},
      {"CutPinIsNone", "TrustedKey=" + kPin.chopped(1) + "\r\n", 1, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FormFixture f;
    f.writeIni("[IP_Cam]\r\nURL=10.0.0.9\r\n" + c.lines);
    auto form = f.make();
    EXPECT_EQ(form->IPURL_AdvEdit->text(), "10.0.0.9");
    EXPECT_EQ(form->connections(), c.connections);
    EXPECT_EQ(form->maxRateKBps(), c.maxRate);
    EXPECT_EQ(form->trustedKey(), QString::fromLatin1(c.trustedKey));
  }
}

// What the user wrote by hand stays as written when it reads as what the window holds, even a
// value the window does not understand; the window adds none of its own.
TEST(FormClose, LeavesTheKeysWithoutControlsAsTheUserWroteThem) {
  FormFixture f;
  const QByteArray extra = "connections = 0x3\r\nMaxRate=-1\r\nTrustedKey=bogus\r\n";
  f.writeIni("[IP_Cam]\r\n" + extra);
  f.make()->close();
  const QByteArray after = f.readIni();
  EXPECT_TRUE(after.startsWith("[IP_Cam]\r\n" + extra)) << after.constData();
  // 'onnections' matches the key whatever the case of its first letter, so a rewritten
  // 'Connections' line would be counted as well.
  EXPECT_EQ(after.count("onnections"), 1);
  EXPECT_EQ(after.count("MaxRate"), 1);
  EXPECT_EQ(after.count("TrustedKey"), 1);
}

// setTrustedKey writes at once. With no settings file yet, the file gets the fifteen defaults
// followed by TrustedKey, and a fresh window reads the pin back.
TEST(FormTrust, SavesTheKeyAtOnceAfterTheFifteenAndTheNextStartReadsIt) {
  FormFixture f;
  auto form = f.make();
  ASSERT_FALSE(f.iniExists());
  EXPECT_TRUE(form->setTrustedKey(QString::fromLatin1(kPin)));
  EXPECT_EQ(form->trustedKey(), QString::fromLatin1(kPin));
  EXPECT_EQ(f.readIni(), fifteenKeys(f) + "TrustedKey=" + kPin + "\n");
  EXPECT_EQ(f.make()->trustedKey(), QString::fromLatin1(kPin));

  // Closing changes nothing more, and a later key replaces it in its place.
  form->close();
  EXPECT_EQ(f.readIni(), fifteenKeys(f) + "TrustedKey=" + kPin + "\n");
  // A second pin replaces the existing line in place, with no line added.
  EXPECT_TRUE(form->setTrustedKey(QString::fromLatin1(kOtherPin)));
  EXPECT_EQ(f.readIni(), fifteenKeys(f) + "TrustedKey=" + kOtherPin + "\n");
  EXPECT_TRUE(f.errors.isEmpty());
}

TEST(FormTrust, RefusesATextThatIsNoPinAndKeepsTheOne) {
  FormFixture f;
  f.writeIni("[IP_Cam]\nTrustedKey=" + kPin + "\n");
  auto form = f.make();
  const QByteArray before = f.readIni();
  // Each refused text returns false and leaves both the held pin and the file unchanged. A valid
  // pin followed by one non-ASCII character is refused as well.
  for (const char* text : {"yes", "sha256//", "sha256//abc=", " sha256//x"}) {
    EXPECT_FALSE(form->setTrustedKey(QString::fromLatin1(text))) << text;
    EXPECT_EQ(form->trustedKey(), QString::fromLatin1(kPin)) << text;
  }
  EXPECT_FALSE(form->setTrustedKey(QString::fromLatin1(kPin) + QStringLiteral("\u00E4")));
  EXPECT_EQ(f.readIni(), before);
}

// Forgetting the key must reach the file: a pin left there would be trusted at the next start.
TEST(FormTrust, AnEmptyKeyForgetsTheOneInTheFile) {
  FormFixture f;
  f.writeIni("[IP_Cam]\nTrustedKey=" + kPin + "\n");
  auto form = f.make();
  // An empty key is accepted and removes the pin from the file, so the next window starts without
  // one.
  EXPECT_TRUE(form->setTrustedKey(QString()));
  EXPECT_EQ(form->trustedKey(), QString());
  EXPECT_FALSE(f.readIni().contains(kPin)) << f.readIni().constData();
  EXPECT_EQ(f.make()->trustedKey(), QString());
}

// The lines end in a lone '\r' and the section appears as [ip_cam]. The line without '=' and the
// Latin-1 bytes must survive, Password is replaced where it stands, the missing Ab_Date is added,
// and the sections before and after are left alone.
TEST(FormClose, KeepsForeignLinesAndReplacesOurValuesInPlace) {
  FormFixture f;
  const QByteArray before = "; kept comment\r"
                            "[Other]\r"
                            "URL=not ours\r"
                            "[ip_cam]\r"
                            "garbage line without equals\r"
                            "Password=old\r"
                            "Extra=\xE4\xF6\xFC latin-1 bytes\r"
                            "[Tail]\r"
                            "x=1\r";
  f.writeIni(before);
  {
    auto form = f.make();
    // The password with ':' and '/' must come back as typed, and the 1901 date must be stored as
    // set.
    form->PW_AdvEdit->setText(QStringLiteral("s3cr@t:/"));
    form->Ab_Date->setDateKeepTime(QDate(1901, 12, 31));
    form->close();
  }
  const QByteArray after = f.readIni();
  EXPECT_TRUE(after.startsWith("; kept comment\r[Other]\rURL=not ours\r[ip_cam]\r"
                               "garbage line without equals\rPassword=s3cr@t:/\r"
                               "Extra=\xE4\xF6\xFC latin-1 bytes\r"))
      << after.constData();
  EXPECT_TRUE(after.contains("Ab_Date=1901_12_31\r")) << after.constData();
  EXPECT_TRUE(after.endsWith("[Tail]\rx=1\r")) << after.constData();
  EXPECT_EQ(after.count("URL="), 2); // ours added to our section, the foreign one kept
}

// A file edited by hand in Latin-1: twice its length in UTF-8, a long value would come back cut.
TEST(FormClose, SavesAnUnchangedValueInAnotherEncodingByteForByte) {
  FormFixture f;
  QByteArray latin1;
  // The value has 1500 characters, every third one byte 0xE4, so it is not valid UTF-8.
  for (int i = 0; i < 1500; ++i)
    latin1.append(i % 3 == 0 ? '\xE4' : char('a' + i % 26));
  const QByteArray before = "[IP_Cam]\r\nPassword=" + latin1 + "\r\nUserName=M\xFCller\r\n";
  f.writeIni(before);
  // The second run reads the file the first one saved, so the unchanged Latin-1 bytes must survive
  // repeated saves.
  for (int run = 0; run < 2; ++run) {
    auto form = f.make();
    EXPECT_EQ(form->PW_AdvEdit->text(), QString::fromLatin1(latin1));
    EXPECT_EQ(form->User_AdvEdit->text(), QStringLiteral("M\u00FCller"));
    form->close();
    const QByteArray after = f.readIni();
    EXPECT_TRUE(after.startsWith(before)) << "run " << run;
  }
}

TEST(FormClose, SavesAChangedValueAsUtf8) {
  FormFixture f;
  f.writeIni("[IP_Cam]\r\nUserName=M\xFCller\r\n");
  auto form = f.make();
  // A changed value is written as UTF-8, so ü becomes C3 BC and € becomes E2 82 AC.
  form->User_AdvEdit->setText(QStringLiteral("M\u00FCller-\u20AC"));
  form->close();
  EXPECT_TRUE(f.readIni().startsWith("[IP_Cam]\r\nUserName=M\xC3\xBCller-\xE2\x82\xAC\r\n"))
      << f.readIni().constData();
}

TEST(FormStartup, SurvivesAGarbageSettingsFile) {
  FormFixture f;
  QByteArray garbage;
  // The file is 300000 bytes from a multiplicative sequence modulo 256. The window must start with
  // its defaults, keep the original bytes (the first 1000 are checked) and still add its keys.
  for (int i = 0; i < 300000; ++i)
    garbage.append(char((unsigned(i) * 7919u) % 256u));
  f.writeIni(garbage);
  auto form = f.make();
  EXPECT_EQ(form->User_AdvEdit->text(), "admin");
  form->close();
  const QByteArray after = f.readIni();
  EXPECT_TRUE(after.startsWith(garbage.left(1000)));
  EXPECT_TRUE(after.contains("UserName=admin"));
}

TEST(FormClose, TellsOnceWhenTheSettingsCannotBeSavedAndStillCloses) {
  FormFixture f;
  // The folder is removed after the window starts, so saving at close fails. close still returns
  // true, one error is reported, and no file is left behind.
  f.home = f.dir.path() + QStringLiteral("/removed");
  QDir().mkpath(f.home);
  auto form = f.make();
  QDir(f.home).removeRecursively(); // the folder went away while the program ran
  EXPECT_TRUE(form->close());
  ASSERT_EQ(f.errors.size(), 1);
  EXPECT_TRUE(f.errors[0].startsWith("The settings could not be saved:"))
      << f.errors[0].toStdString();
  EXPECT_FALSE(f.iniExists());
}

} // namespace

namespace {

namespace fs = std::filesystem;

// The user's marking holds even for root, whom the system would let replace the file.
TEST(FormClose, LeavesAReadOnlySettingsFileAsItIsAndSaysSo) {
  // The file is made read-only for everyone. Close must report it with this exact text and leave
  // the contents and the permissions untouched.
  FormFixture f;
  const QByteArray before = "[IP_Cam]\r\nURL=10.0.0.7\r\n; the user's own note\r\n";
  f.writeIni(before);
  const fs::path ini = f.iniPath().toStdString();
  const auto readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  fs::permissions(ini, readOnly);
  auto form = f.make();
  form->IPURL_AdvEdit->setText(QStringLiteral("10.0.0.8"));
  EXPECT_TRUE(form->close());
  ASSERT_EQ(f.errors.size(), 1);
  EXPECT_EQ(f.errors[0], "The settings could not be saved: cannot write " +
                             QDir::toNativeSeparators(f.iniPath()) + ": the file is read-only");
  EXPECT_EQ(f.readIni(), before);
  EXPECT_EQ(fs::status(ini).permissions(), readOnly);
}

TEST(FormClose, SavesAWritableSettingsFileInAReadOnlyFolderInPlace) {
  FormFixture f;
  // Here the settings file is writable but its folder is not. The save must rewrite the file in
  // place, keep its mode, and leave it as the folder's only entry, hidden files included.
  f.home = f.dir.path() + QStringLiteral("/installed");
  QDir().mkpath(f.home);
  f.writeIni("[IP_Cam]\r\nURL=10.0.0.7\r\n");
  const fs::path ini = f.iniPath().toStdString();
  const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                    fs::perms::others_read;
  fs::permissions(ini, mode);
  const fs::path home = f.home.toStdString();
  fs::permissions(home, fs::perms::owner_read | fs::perms::owner_exec);
  auto form = f.make();
  form->IPURL_AdvEdit->setText(QStringLiteral("10.0.0.8"));
  EXPECT_TRUE(form->close());
  // Full owner permissions are restored right after close, before any assertion can end the test.
  fs::permissions(home, fs::perms::owner_all);
  EXPECT_TRUE(f.errors.isEmpty()) << f.errors.join('\n').toStdString();
  EXPECT_TRUE(f.readIni().startsWith("[IP_Cam]\r\nURL=10.0.0.8\r\n")) << f.readIni().constData();
  EXPECT_EQ(fs::status(ini).permissions(), mode);
  EXPECT_EQ(QDir(f.home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("SDCardBrowser.ini")});
}

} // namespace
