// "check SD" in the real window against the simulated server.
#include "support/form_fixture.h"
#include "support/recording_server.h"
#include "support/sim_process.h"
#include "support/tls_certificate.h"
#include "support/wait.h"

#include "core/selection/tick_rules.h"
#include "platform/check_list.h"
#include "platform/glow_button.h"
#include "platform/html_check_box.h"
#include "platform/memo.h"
#include "platform/progress_bar.h"
#include "platform/web_browser.h"

#include <QDirIterator>
#include <QLabel>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

namespace {

// The card's files as the listing names them, by kind and camera box (0..3).
std::set<std::string> cardEntries(const QString& cardDir, bool snapshots,
                                  const std::set<int>& cameras) {
  std::set<std::string> entries;
  QDirIterator it(cardDir + "/sd", QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next().mid(cardDir.size());
    const bool snapshot = path.contains("/snapshort/");
    if (snapshot != snapshots) continue;
    const QString name = path.section('/', -1);
    const int camera = snapshot ? name.mid(3, 1).toInt() - 1 : path.section('/', 3, 3).toInt();
    if (cameras.count(camera)) entries.insert(("/mnt" + path).toStdString());
  }
  return entries;
}

std::set<std::string> listed(const sdcb::CheckList& list) {
  return {list.texts().begin(), list.texts().end()};
}

class ListingWindow : public testing::Test {
protected:
  void open(const QString& address, const QString& user, const QString& password,
            const QByteArray& extra = {}) {
    f.writeIni("[IP_Cam]\nURL=" + address.toUtf8() + "\nUserName=" + user.toUtf8() +
               "\nPassword=" + password.toUtf8() + "\n" + extra);
    form = f.make();
    form->show();
  }
  // Presses "check SD" and waits until the listing has ended one way or the other.
  void checkSd() {
    const qsizetype errorsBefore = f.errors.size();
    QTest::mouseClick(form->Show_AdvGlowButton, Qt::LeftButton);
    // Listed files enable Restart; a page without files leaves the list empty.
    ASSERT_TRUE(waitFor([&] {
      return form->Reboot_AdvGlowButton->isEnabled() || f.errors.size() > errorsBefore ||
             form->HTMLCheckList1->count() == 0;
    }));
  }

  FormFixture f;
  std::unique_ptr<TForm1> form;
};

TEST_F(ListingWindow, ListsTheTickedCamerasRecordingsThenSnapshotsWithCapacityAndCount) {
  SimProcess sim({}, 300);
  ASSERT_TRUE(sim.start()) << sim.errorText().toStdString();
  open(sim.baseAddress(), sim.user(), sim.password(), "Cam2=0\n");
  checkSd();
  ASSERT_TRUE(f.errors.isEmpty()) << f.errors.join("\n").toStdString();

  const auto recordings = cardEntries(sim.cardDir(), false, {0, 1, 3});
  ASSERT_FALSE(recordings.empty());
  EXPECT_EQ(listed(*form->HTMLCheckList1), recordings);
  EXPECT_EQ(form->HTMLCheckList1->count(), int(recordings.size())); // no duplicates either
  EXPECT_EQ(form->SelectAll_CheckBox->caption(),
            QString("<b><u>Select all, count: %1 files</u></b>").arg(recordings.size()));
  EXPECT_TRUE(form->Label1->text().contains("storage.capacity"))
      << form->Label1->text().toStdString();
  EXPECT_TRUE(form->Label1->text().contains(", free")) << form->Label1->text().toStdString();
  // Nothing is ticked yet, so there is nothing to download or play.
  EXPECT_FALSE(form->Download_AdvGlowButton->isEnabled());
  EXPECT_FALSE(form->Play_AdvGlowButton->isEnabled());
  EXPECT_TRUE(form->Reboot_AdvGlowButton->isEnabled());
  EXPECT_EQ(form->AdvProgress1->position(), 0);
  EXPECT_TRUE(form->Memo1->isHidden());
  EXPECT_TRUE(form->Memo1->hasLines());
  EXPECT_EQ(form->HTMLCheckList1->cursorShape(), Qt::PointingHandCursor);

  // The mode switch lists the same page again, now the snapshots.
  QTest::mouseClick(form->AVIJPG_Checkbox, Qt::LeftButton, {}, QPoint(6, 10));
  ASSERT_TRUE(form->AVIJPG_Checkbox->isChecked());
  EXPECT_EQ(form->Play_AdvGlowButton->text(), "Show JPG");
  const auto snapshots = cardEntries(sim.cardDir(), true, {0, 1, 3});
  ASSERT_FALSE(snapshots.empty());
  EXPECT_EQ(listed(*form->HTMLCheckList1), snapshots);
  QTest::mouseClick(form->AVIJPG_Checkbox, Qt::LeftButton, {}, QPoint(6, 10));
  EXPECT_EQ(listed(*form->HTMLCheckList1), recordings);
}

TEST_F(ListingWindow, AFailedListingSaysWhyWithoutThePasswordAndLeavesTheListEmpty) {
  SimProcess sim({"--status", "/goform/storage*=500"}, 20);
  ASSERT_TRUE(sim.start()) << sim.errorText().toStdString();
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const QString refused = QString("127.0.0.1:%1").arg(closed.serverPort());
  closed.close();

  const struct {
    QString address, password, why;
  } cases[] = {{sim.baseAddress(), "wrong-Pa55", "401"},
               {sim.baseAddress(), sim.password(), "500"},
               {refused, "s3cret-Pa55", "refused"}};
  for (const auto& c : cases) {
    f.errors.clear();
    open(c.address, sim.user(), c.password);
    checkSd();
    ASSERT_EQ(f.errors.size(), 1);
    const QString error = f.errors[0];
    EXPECT_TRUE(error.contains(c.address)) << error.toStdString();
    EXPECT_TRUE(error.contains(c.why, Qt::CaseInsensitive)) << error.toStdString();
    EXPECT_FALSE(error.contains(c.password)) << error.toStdString();
    EXPECT_EQ(form->HTMLCheckList1->count(), 0);
    EXPECT_FALSE(form->Download_AdvGlowButton->isEnabled());
    EXPECT_FALSE(form->Reboot_AdvGlowButton->isEnabled());
    EXPECT_EQ(form->HTMLCheckList1->cursorShape(), Qt::PointingHandCursor);
  }
}

TEST_F(ListingWindow, ARefilledListHasNothingTickedAndTheButtonsSaySo) {
  SimProcess sim({}, 40);
  ASSERT_TRUE(sim.start()) << sim.errorText().toStdString();
  open(sim.baseAddress(), sim.user(), sim.password());
  const std::function<void()> refills[] = {
      [&] { checkSd(); },
      [&] { QTest::mouseClick(form->AVIJPG_Checkbox, Qt::LeftButton, {}, QPoint(6, 10)); },
  };
  checkSd();
  for (const auto& refill : refills) {
    QTest::mouseClick(form->SelectAll_CheckBox, Qt::LeftButton, {}, QPoint(6, 10));
    ASSERT_TRUE(form->SelectAll_CheckBox->isChecked());
    ASSERT_TRUE(form->Download_AdvGlowButton->isEnabled());
    refill();
    ASSERT_GT(form->HTMLCheckList1->count(), 0);
    EXPECT_FALSE(sdcb::anyTicked(form->HTMLCheckList1->ticks()));
    EXPECT_FALSE(form->SelectAll_CheckBox->isChecked());
    EXPECT_FALSE(form->Download_AdvGlowButton->isEnabled());
    EXPECT_FALSE(form->Play_AdvGlowButton->isEnabled());
  }
}

TEST_F(ListingWindow, MarkupInTheServersTextsComesOutLiterally) {
  const QByteArray capacity = "storage.capacity=<img src=\"/dev/zero\"><b>7</b> MB";
  RecordingServer server(
      "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(capacity.size() + 9) +
      "\r\n\r\nvar s={\r\n" + capacity);
  open("127.0.0.1:" + QString::number(server.port()), "admin", "pw");
  checkSd();
  EXPECT_TRUE(f.errors.isEmpty()) << f.errors.join("\n").toStdString();
  EXPECT_EQ(form->Label1->textFormat(), Qt::PlainText);
  EXPECT_EQ(form->Label1->text(), QString::fromLatin1(capacity));

  server.setReply("HTTP/1.1 500 <b>Boom</b><img src=\"/dev/zero\">\r\nContent-Length: 0\r\n\r\n");
  checkSd();
  ASSERT_EQ(f.errors.size(), 1);
  EXPECT_TRUE(f.errors[0].endsWith("500 <b>Boom</b><img src=\"/dev/zero\">"))
      << f.errors[0].toStdString();
}

TEST_F(ListingWindow, AnAddressIsHttpOrHttpsInAnyCaseAndNothingElseGetsTheLogin) {
  RecordingServer server("HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\nhead\r\nx");
  const QString hostPort = "127.0.0.1:" + QString::number(server.port());
  const struct {
    QString address;
    int requests;
  } cases[] = {
      {"xhttp://admin:secret@" + hostPort, 0},
      {"ftp://" + hostPort, 0},
      {"HTTP://" + hostPort, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address.toStdString());
    f.errors.clear();
    open(c.address, "admin", "secret");
    checkSd();
    QTest::qWait(50);
    EXPECT_EQ(server.requests().size(), c.requests);
    if (c.requests == 0) {
      ASSERT_EQ(f.errors.size(), 1);
      EXPECT_TRUE(f.errors[0].contains("http:// or https://")) << f.errors[0].toStdString();
      EXPECT_FALSE(f.errors[0].contains("secret")) << f.errors[0].toStdString();
    } else {
      EXPECT_TRUE(f.errors.isEmpty()) << f.errors.join("\n").toStdString();
      EXPECT_EQ(server.header(0, "Authorization"),
                "Basic " + QByteArray("admin:secret").toBase64());
    }
  }
}

// A storage page as the server sends it, with a length.
QByteArray storageReply(const QList<QByteArray>& names) {
  QByteArray body = "var storage = {\r\nstorage.capacity=7 MB\r\nstorage.freespace=3 MB\r\n";
  for (const QByteArray& name : names)
    body += "file.name=" + name + "\r\n";
  return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" +
         body;
}

TEST_F(ListingWindow, APageThatArrivesWhileTheModeSwitchParsesIsTheOneListed) {
  RecordingServer server(storageReply(
      {"/mnt/sd/2015_04_14/0/old_a.avi", "/mnt/sd/snapshort/chn1_2015_04_14_old_a.jpg"}));
  open("127.0.0.1:" + QString::number(server.port()), "admin", "pw");
  checkSd();
  ASSERT_EQ(listed(*form->HTMLCheckList1), std::set<std::string>{"/mnt/sd/2015_04_14/0/old_a.avi"});

  const std::string newSnapshot = "/mnt/sd/snapshort/chn1_2015_04_15_new_b.jpg";
  server.setReply(storageReply({"/mnt/sd/2015_04_15/0/new_b.avi", newSnapshot.c_str()}));
  // The mode switch's parse of the old page is held until the new page has been captured and
  // listed, as if that parse had taken long on a large page.
  std::atomic<int> parses{0};
  std::atomic<bool> newPageListed{false};
  form->setParseStartedHook([&] {
    if (parses++ > 0) return;
    for (int i = 0; i < 60'000 && !newPageListed; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  QObject::connect(form->WebBrowser1, &sdcb::WebBrowser::ProgressChange, form.get(),
                   [&](int progress, int max) {
                     if (progress == max) newPageListed = true;
                   });
  QTest::mouseClick(form->Show_AdvGlowButton, Qt::LeftButton);
  QTest::mouseClick(form->AVIJPG_Checkbox, Qt::LeftButton, {}, QPoint(6, 10));
  ASSERT_TRUE(newPageListed);
  EXPECT_EQ(parses, 2);
  // The list, the count and the buttons describe the new page, in the mode now chosen.
  EXPECT_EQ(listed(*form->HTMLCheckList1), std::set<std::string>{newSnapshot});
  EXPECT_EQ(form->SelectAll_CheckBox->caption(), "<b><u>Select all, count: 1 files</u></b>");
  EXPECT_TRUE(form->Reboot_AdvGlowButton->isEnabled());
  EXPECT_TRUE(form->Memo1->pageBody().find("new_b") != std::string_view::npos);
  EXPECT_TRUE(f.errors.isEmpty()) << f.errors.join("\n").toStdString();
}

TEST_F(ListingWindow, NamesThatReadOtherwiseThanTheyAreWrittenAreShownWrittenOut) {
  // "clip<RLO>iva.jpg" would show as "clipgpj.avi"; the others hide a zero-width space, an
  // isolate and a C1 control.
  RecordingServer server(storageReply({"/mnt/sd/2015_04_14/0/clip\xE2\x80\xAEiva.avi",
                                       "/mnt/sd/2015_04_14/0/a\xE2\x80\x8B"
                                       "b.avi",
                                       "/mnt/sd/2015_04_14/0/c\xE2\x81\xA6"
                                       "d.avi",
                                       "/mnt/sd/2015_04_14/0/e\x9B"
                                       "f.avi"}));
  open("127.0.0.1:" + QString::number(server.port()), "admin", "pw");
  checkSd();
  ASSERT_EQ(form->HTMLCheckList1->count(), 4);
  const QStringList shown = [&] {
    QStringList texts;
    for (int row = 0; row < 4; ++row)
      texts << form->HTMLCheckList1->model()->index(row, 0).data(Qt::DisplayRole).toString();
    return texts;
  }();
  EXPECT_EQ(
      shown,
      (QStringList{"/mnt/sd/2015_04_14/0/clip\\u202Eiva.avi", "/mnt/sd/2015_04_14/0/a\\u200Bb.avi",
                   "/mnt/sd/2015_04_14/0/c\\u2066d.avi", "/mnt/sd/2015_04_14/0/e\\u009Bf.avi"}));
}

// With "cam/sub@evil" typed as the address, the login would go to "evil" with a password that
// holds the rest: such an address sends nothing to anybody and is not repeated.
TEST_F(ListingWindow, AnAddressThatIsMoreThanHostPortAndPathSendsNothingToAnyHost) {
  RecordingServer meant(storageReply({"/mnt/sd/2015_04_14/0/a.avi"}));
  RecordingServer other(storageReply({"/mnt/sd/2015_04_14/0/b.avi"}));
  const QString p = QString::number(meant.port());
  const QString q = QString::number(other.port());
  const struct {
    QString address, why;
  } cases[] = {
      {"127.0.0.1:" + p + "/x@127.0.0.1:" + q, "\"@\""},
      {"http://admin:secret@127.0.0.1:" + q, "\"@\""},
      {"127.0.0.1:" + q + " 1", "white space"},
      {"127.0.0.1:" + q + "\u202E", "invisible"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address.toStdString());
    f.errors.clear();
    open(c.address, "admin", "secret");
    QTest::mouseClick(form->Show_AdvGlowButton, Qt::LeftButton);
    ASSERT_EQ(f.errors.size(), 1);
    EXPECT_TRUE(f.errors[0].contains(c.why)) << f.errors[0].toStdString();
    EXPECT_FALSE(f.errors[0].contains(q)) << f.errors[0].toStdString();
    EXPECT_FALSE(f.errors[0].contains("secret")) << f.errors[0].toStdString();
  }
  QTest::qWait(100);
  EXPECT_TRUE(meant.requests().isEmpty());
  EXPECT_TRUE(other.requests().isEmpty());
}

TEST_F(ListingWindow, ACameraDigitThatIsNoNumberStopsThePassWithTheErrorBox) {
  SimProcess sim({}, 0);
  ASSERT_TRUE(sim.start()) << sim.errorText().toStdString();
  ASSERT_TRUE(writeFile(sim.cardDir() + "/sd/2015_04_14/x/bad.avi", {}));
  open(sim.baseAddress(), sim.user(), sim.password());
  checkSd();
  ASSERT_EQ(f.errors.size(), 1);
  EXPECT_EQ(f.errors[0], "'x' is not a valid integer value");
  EXPECT_FALSE(form->Download_AdvGlowButton->isEnabled());
  EXPECT_FALSE(form->Reboot_AdvGlowButton->isEnabled());
  // The mode switch over the same page stops at the same line.
  QTest::mouseClick(form->AVIJPG_Checkbox, Qt::LeftButton, {}, QPoint(6, 10));
  QTest::mouseClick(form->AVIJPG_Checkbox, Qt::LeftButton, {}, QPoint(6, 10));
  EXPECT_EQ(f.errors.size(), 2);
}

TEST_F(ListingWindow, TheCameraBoxesKeepOneTickedAndDoNotFilterByThemselves) {
  f.writeIni("[IP_Cam]\nCam1=0\nCam2=0\nCam3=0\n");
  form = f.make();
  form->show();
  form->HTMLCheckList1->setItems({"/mnt/sd/2015_04_14/1/a.avi"});
  QTest::mouseClick(form->Cam0_CheckBox, Qt::LeftButton, {}, QPoint(6, 10));
  EXPECT_TRUE(form->Cam0_CheckBox->isChecked());
  QTest::mouseClick(form->Cam1_CheckBox, Qt::LeftButton, {}, QPoint(6, 10));
  QTest::mouseClick(form->Cam0_CheckBox, Qt::LeftButton, {}, QPoint(6, 10));
  EXPECT_FALSE(form->Cam0_CheckBox->isChecked());
  EXPECT_TRUE(form->Cam1_CheckBox->isChecked());
  EXPECT_EQ(form->HTMLCheckList1->count(), 1);
}

} // namespace

namespace {

// The listing's request as the access log names it.
const QByteArray kStorageRequest = "/goform/storage?cmd=get&file.count";

} // namespace

// The box's own certificate: asked about once with its key's fingerprint; "Ja" keeps the key in
// the settings file and the card is listed; a server with another key is refused without a
// question, and the login never reaches a server whose key is not trusted.
TEST_F(ListingWindow, AnUntrustedCertificateIsAskedAboutOnceAndItsKeyAloneIsTrustedAfter) {
  QTemporaryDir certs;
  const TlsCertificate first = makeSelfSignedCertificate(certs.filePath("a"), "box-a");
  const TlsCertificate second = makeSelfSignedCertificate(certs.filePath("b"), "box-b");
  ASSERT_TRUE(first.ok() && second.ok()) << first.error.toStdString() << second.error.toStdString();

  {
    SimProcess sim(first.simArgs(), 20);
    ASSERT_TRUE(sim.start()) << sim.errorText().toStdString();
    const QString address = "https://" + sim.baseAddress();

    // "Nein": nothing is kept, nothing is listed, and the request never went out.
    f.confirmAnswer = false;
    open(address, sim.user(), sim.password());
    checkSd();
    ASSERT_EQ(f.questions.size(), 1);
    EXPECT_TRUE(f.questions[0].contains("box-a")) << f.questions[0].toStdString();
    const QByteArray digest = QByteArray::fromBase64(first.pin.mid(8));
    EXPECT_TRUE(f.questions[0].contains(QString::fromLatin1(digest.toHex(':')).toUpper()))
        << f.questions[0].toStdString();
    ASSERT_EQ(f.errors.size(), 1);
    EXPECT_TRUE(f.errors[0].contains("not trusted")) << f.errors[0].toStdString();
    EXPECT_EQ(form->trustedKey(), "");
    EXPECT_EQ(form->HTMLCheckList1->count(), 0);
    EXPECT_EQ(sim.requestCount(kStorageRequest), 0);

    // "Ja": the key is in the settings file at once, and the card is listed.
    f.questions.clear();
    f.errors.clear();
    f.confirmAnswer = true;
    checkSd();
    EXPECT_EQ(f.questions.size(), 1);
    EXPECT_TRUE(f.errors.isEmpty()) << f.errors.join("\n").toStdString();
    EXPECT_EQ(form->trustedKey(), QString::fromLatin1(first.pin));
    EXPECT_TRUE(f.readIni().contains("TrustedKey=" + first.pin)) << f.readIni().toStdString();
    EXPECT_GT(form->HTMLCheckList1->count(), 0);
    EXPECT_EQ(sim.requestCount(kStorageRequest), 1);

    // From then on no question: the key is known.
    f.questions.clear();
    checkSd();
    EXPECT_TRUE(f.questions.isEmpty());
    EXPECT_EQ(sim.requestCount(kStorageRequest), 2);
  }

  // The same address with another key: refused with a warning, no question, nothing sent.
  SimProcess changed(second.simArgs(), 20);
  ASSERT_TRUE(changed.start()) << changed.errorText().toStdString();
  form.reset();
  f.questions.clear();
  f.errors.clear();
  f.writeIni(f.readIni().replace(QByteArray("URL="), QByteArray("URL=https://") +
                                                         changed.baseAddress().toUtf8() + "\nX="));
  form = f.make();
  form->show();
  checkSd();
  EXPECT_TRUE(f.questions.isEmpty()) << f.questions.join("\n").toStdString();
  ASSERT_EQ(f.errors.size(), 1);
  EXPECT_TRUE(f.errors[0].contains("changed")) << f.errors[0].toStdString();
  EXPECT_EQ(changed.requestCount(kStorageRequest), 0);
  EXPECT_EQ(form->trustedKey(), QString::fromLatin1(first.pin));
}

// The page is parsed while it arrives, for the cameras ticked at the click; a camera box changed
// before the page has come counts all the same, as it did when the page was parsed at its end.
TEST_F(ListingWindow, ACameraChangedWhileThePageArrivesCountsForTheList) {
  SimProcess slow({"--fault-path", "/goform/storage", "--rate", "4000"}, 60);
  ASSERT_TRUE(slow.start()) << slow.errorText().toStdString();
  open(slow.baseAddress(), slow.user(), slow.password());
  QTest::mouseClick(form->Show_AdvGlowButton, Qt::LeftButton);
  QTest::mouseClick(form->Cam1_CheckBox, Qt::LeftButton, {}, QPoint(6, 10));
  ASSERT_FALSE(form->Cam1_CheckBox->isChecked());
  ASSERT_TRUE(waitFor([&] { return form->Reboot_AdvGlowButton->isEnabled(); }, 20'000));
  EXPECT_TRUE(f.errors.isEmpty()) << f.errors.join("\n").toStdString();
  const auto expected = cardEntries(slow.cardDir(), false, {0, 2, 3});
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(listed(*form->HTMLCheckList1), expected);
}

// The certificate's subject is the server's own text: a character that turns the text around
// is shown escaped in the question, never as itself, whichever TLS library describes it (one
// escapes it already, another hands it over as it stands).
TEST_F(ListingWindow, ACertificateSubjectIsShownAsPlainEscapedText) {
  QTemporaryDir certs;
  const TlsCertificate hostile =
      makeSelfSignedCertificate(certs.filePath("h"), QString::fromUtf8("box\u202Elive"));
  ASSERT_TRUE(hostile.ok()) << hostile.error.toStdString();
  SimProcess sim(hostile.simArgs(), 20);
  ASSERT_TRUE(sim.start()) << sim.errorText().toStdString();
  f.confirmAnswer = false;
  open("https://" + sim.baseAddress(), sim.user(), sim.password());
  checkSd();
  ASSERT_EQ(f.questions.size(), 1);
  EXPECT_FALSE(f.questions[0].contains(QChar(0x202E))) << f.questions[0].toStdString();
  EXPECT_TRUE(f.questions[0].contains("box")) << f.questions[0].toStdString();
  EXPECT_EQ(sim.requestCount(kStorageRequest), 0);
}
