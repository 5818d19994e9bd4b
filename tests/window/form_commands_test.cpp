// Restart and System Info in the real window against the simulated server.
#include "support/form_fixture.h"
#include "support/recording_server.h"
#include "support/sim_process.h"
#include "support/wait.h"

#include "core/selection/tick_rules.h"
#include "platform/check_list.h"
#include "platform/glow_button.h"
#include "platform/html_check_box.h"
#include "platform/memo.h"
#include "platform/picture_view.h"

#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

bool isSnapshot(std::string_view entry) {
  return entry.find("/snapshort/") != std::string_view::npos;
}

const char kConfirm[] = "Bestätigen: Das System jetzt neu starten, Dauer bis zu 60sec. ?";

class CommandsWindow : public testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(sim.start()) << sim.errorText().toStdString(); }
  void open(const QString& password) {
    f.writeIni(QString("[IP_Cam]\nURL=%1\nUserName=%2\nPassword=%3\n")
                   .arg(sim.baseAddress(), sim.user(), password)
                   .toUtf8());
    form = f.make();
    form->show();
  }
  void checkSd() {
    QTest::mouseClick(form->Show_AdvGlowButton, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return form->Reboot_AdvGlowButton->isEnabled(); }));
  }
  // Presses System Info and waits until the memo shows a page or an error is told.
  void systemInfo() {
    const qsizetype errorsBefore = f.errors.size();
    form->Memo1->hide();
    QTest::mouseClick(form->AdvGlowButton1, Qt::LeftButton);
    // The memo shows at once, empty, and the answer fills it.
    EXPECT_TRUE(form->Memo1->isVisible());
    ASSERT_TRUE(waitFor(
        [&] { return !form->Memo1->toPlainText().isEmpty() || f.errors.size() > errorsBefore; }));
  }
  int restarts() const { return int(sim.accessLog().count("restart requested")); }
  int requestsOf(const QByteArray& path) const { return int(sim.accessLog().count(path)); }

  SimProcess sim{{}, 60};
  FormFixture f;
  std::unique_ptr<TForm1> form;
};

TEST_F(CommandsWindow, SystemInfoShowsThePageWithoutTouchingTheList) {
  open(sim.password());
  // Before any listing: the page fills the memo, the list stays empty.
  systemInfo();
  ASSERT_TRUE(f.errors.isEmpty()) << f.errors.join("\n").toStdString();
  const QString text = form->Memo1->toPlainText();
  EXPECT_TRUE(text.contains("system.model=")) << text.toStdString();
  EXPECT_FALSE(text.contains("var systeminfo")) << "the page's first line is not shown";
  EXPECT_GT(text.count('\n'), 40);
  EXPECT_EQ(form->HTMLCheckList1->count(), 0);
  EXPECT_FALSE(form->Memo1->hasLines()) << "no listing page came from it";

  // With a listing: list, ticks, count and the stored page stay; the mode switch still works.
  checkSd();
  const int listed = form->HTMLCheckList1->count();
  ASSERT_GT(listed, 1);
  QTest::mouseClick(form->SelectAll_CheckBox, Qt::LeftButton, {}, QPoint(6, 10));
  const QString caption = form->SelectAll_CheckBox->caption();
  const std::string page(form->Memo1->pageBody());
  systemInfo();
  EXPECT_TRUE(form->Memo1->toPlainText().contains("system.model="));
  EXPECT_GT(form->Memo1->verticalScrollBar()->maximum(), 0) << "a long page can be scrolled";
  EXPECT_EQ(form->HTMLCheckList1->count(), listed);
  EXPECT_TRUE(sdcb::anyTicked(form->HTMLCheckList1->ticks()));
  EXPECT_TRUE(form->Download_AdvGlowButton->isEnabled());
  EXPECT_EQ(form->SelectAll_CheckBox->caption(), caption);
  EXPECT_EQ(std::string(form->Memo1->pageBody()), page);
  QTest::mouseClick(form->AVIJPG_Checkbox, Qt::LeftButton, {}, QPoint(6, 10));
  ASSERT_GT(form->HTMLCheckList1->count(), 0);
  EXPECT_TRUE(isSnapshot(form->HTMLCheckList1->texts()[0])) << "the snapshots of the same page";
}

TEST_F(CommandsWindow, AFailedSystemInfoIsToldLikeAFailedListing) {
  open("wrong");
  systemInfo();
  ASSERT_EQ(f.errors.size(), 1);
  EXPECT_TRUE(f.errors[0].startsWith("The system information of http://" + sim.baseAddress() +
                                     " could not be read: 401"))
      << f.errors[0].toStdString();
  EXPECT_TRUE(f.errors[0].contains("401")) << f.errors[0].toStdString();
  EXPECT_FALSE(f.errors[0].contains("wrong"));
  EXPECT_TRUE(form->Memo1->toPlainText().isEmpty()) << "no earlier page beside the error";
}

TEST_F(CommandsWindow, AListingThatEndsWhileSystemInfoIsShownIsKeptAndLeavesTheTextAlone) {
  // The storage page trickles in, so that the system information is shown before it has come.
  SimProcess slow({"--fault-path", "/goform/storage", "--rate", "3000"}, 60);
  ASSERT_TRUE(slow.start()) << slow.errorText().toStdString();
  f.writeIni(QString("[IP_Cam]\nURL=%1\nUserName=%2\nPassword=%3\n")
                 .arg(slow.baseAddress(), slow.user(), slow.password())
                 .toUtf8());
  form = f.make();
  form->show();
  QTest::mouseClick(form->Show_AdvGlowButton, Qt::LeftButton);
  QTest::mouseClick(form->AdvGlowButton1, Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return form->Memo1->toPlainText().contains("system.model="); }));
  ASSERT_FALSE(form->Memo1->hasLines()) << "the listing was to come after the information";
  ASSERT_TRUE(waitFor([&] { return form->Reboot_AdvGlowButton->isEnabled(); }));
  EXPECT_TRUE(f.errors.isEmpty()) << f.errors.join("\n").toStdString();
  EXPECT_TRUE(form->Memo1->isVisible());
  EXPECT_TRUE(form->Memo1->toPlainText().contains("system.model="));
  EXPECT_FALSE(form->Memo1->toPlainText().contains("file.name="));
  EXPECT_TRUE(form->Memo1->hasLines()) << "the page is stored for the mode switch";
  EXPECT_GT(form->HTMLCheckList1->count(), 0);
}

TEST_F(CommandsWindow, AHugeSystemInformationPageShowsItsStartAndSaysWhatIsLeftOut) {
  // One line of 20 MB: laid out whole, it would freeze the window for minutes.
  const QByteArray body = "var systeminfo = {\r\n" + QByteArray(20'000'000, 'x');
  RecordingServer server("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
                         "\r\n\r\n" + body);
  f.writeIni("[IP_Cam]\nURL=127.0.0.1:" + QByteArray::number(server.port()) + "\n");
  form = f.make();
  form->show();
  QTest::mouseClick(form->AdvGlowButton1, Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return !form->Memo1->toPlainText().isEmpty(); }));
  const QString text = form->Memo1->toPlainText();
  EXPECT_LT(text.size(), 10'000);
  EXPECT_TRUE(text.startsWith("xxxx"));
  EXPECT_TRUE(text.endsWith("[" + QString::number(20'000'000 - 4096) +
                            " more bytes of the page are not shown]"))
      << text.right(80).toStdString();
}

TEST_F(CommandsWindow, RestartIsSentOnlyAfterJaAndChangesNothingElse) {
  open(sim.password());
  checkSd();
  QTest::mouseClick(form->AVIJPG_Checkbox, Qt::LeftButton, {}, QPoint(6, 10));
  ASSERT_GT(form->HTMLCheckList1->count(), 0);
  ASSERT_TRUE(isSnapshot(form->HTMLCheckList1->texts()[0]));

  f.confirmAnswer = false;
  QTest::mouseClick(form->Reboot_AdvGlowButton, Qt::LeftButton);
  EXPECT_EQ(f.questions, QStringList{QString::fromUtf8(kConfirm)});
  QTest::qWait(200);
  EXPECT_EQ(restarts(), 0);
  // The stored page is still there: the mode switch lists the recordings of the same page.
  QTest::mouseClick(form->AVIJPG_Checkbox, Qt::LeftButton, {}, QPoint(6, 10));
  ASSERT_GT(form->HTMLCheckList1->count(), 0);
  EXPECT_FALSE(isSnapshot(form->HTMLCheckList1->texts()[0]));
  const int recordings = form->HTMLCheckList1->count();

  f.confirmAnswer = true;
  QTest::mouseClick(form->Reboot_AdvGlowButton, Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return restarts() == 1; }));
  QTest::qWait(100);
  EXPECT_TRUE(f.errors.isEmpty()) << f.errors.join("\n").toStdString();
  EXPECT_EQ(form->HTMLCheckList1->count(), recordings);
  EXPECT_FALSE(form->Memo1->isVisible());
  EXPECT_TRUE(form->Memo1->hasLines());
}

// A server that reads a command and closes without a word: the command went out once, never
// again by itself on another connection, and the user is told it failed.
TEST_F(CommandsWindow, ACommandTheServerSwallowsIsSentOnceAndTold) {
  SimProcess dropping({"--drop", "/goform/maintenance*", "--drop", "/goform/systeminfo*"}, 12);
  ASSERT_TRUE(dropping.start()) << dropping.errorText().toStdString();
  f.writeIni(QString("[IP_Cam]\nURL=%1\nUserName=%2\nPassword=%3\n")
                 .arg(dropping.baseAddress(), dropping.user(), dropping.password())
                 .toUtf8());
  form = f.make();
  form->show();
  const QString server = "http://" + dropping.baseAddress();
  const struct {
    const char* name;
    QAbstractButton* button;
    QByteArray target;
    QString told;
  } cases[] = {
      {"restart", form->Reboot_AdvGlowButton, "/goform/maintenance?cmd=set&restart=yes",
       "The restart of " + server + " could not be sent: "},
      {"system information", form->AdvGlowButton1, "/goform/systeminfo?cmd=get",
       "The system information of " + server + " could not be read: "},
  };
  f.confirmAnswer = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A listing first, so that a connection kept open would be there to send the command on: a
    // command lost on a kept connection is what a client sends again by itself.
    f.errors.clear();
    const int listings = dropping.requestCount("/goform/storage?cmd=get&file.count");
    QTest::mouseClick(form->Show_AdvGlowButton, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] {
      return dropping.requestCount("/goform/storage?cmd=get&file.count") > listings &&
             form->Reboot_AdvGlowButton->isEnabled() && form->HTMLCheckList1->count() > 0;
    }));
    ASSERT_TRUE(f.errors.isEmpty()) << f.errors.join("\n").toStdString();
    QTest::mouseClick(c.button, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !f.errors.isEmpty(); }));
    // A second copy would come at once on a new connection; give it the chance to show.
    QTest::qWait(200);
    ASSERT_EQ(f.errors.size(), 1) << f.errors.join("\n").toStdString();
    EXPECT_EQ(f.errors[0], c.told + "the server closed the connection without an answer");
    EXPECT_EQ(dropping.requestCount(c.target), 1) << dropping.accessLog().toStdString();
  }
  EXPECT_TRUE(form->Memo1->toPlainText().isEmpty());
  EXPECT_FALSE(dropping.accessLog().contains("restart requested"));
}

TEST_F(CommandsWindow, AFailedRestartIsTold) {
  open(sim.password());
  ASSERT_TRUE(sim.stop());
  QTest::mouseClick(form->Reboot_AdvGlowButton, Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return !f.errors.isEmpty(); }));
  EXPECT_TRUE(
      f.errors[0].startsWith("The restart of http://" + sim.baseAddress() + " could not be sent:"))
      << f.errors[0].toStdString();
}

} // namespace
