// Download in the real window against the simulated server.
#include "support/form_fixture.h"
#include "support/sim_process.h"
#include "support/wait.h"

#include "platform/check_list.h"
#include "platform/directory_edit.h"
#include "platform/edit_box.h"
#include "platform/glow_button.h"
#include "platform/html_check_box.h"
#include "platform/web_copy.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A missing or unreadable file reads as "<missing>", so a comparison fails with a visible value
// rather than matching an empty expectation.
QByteArray contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Parent folders are made first. A failed open ends only this helper, as a gtest fatal assertion
// returns from the function it is in.
void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

class DownloadWindow : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(sim.start()) << sim.errorText().toStdString();
    // Two cameras' recordings that share a file name, and a third file.
    writeFile(sim.cardDir() + "/sd/2015_04_14/0/rec_0001.avi", "camera zero");
    writeFile(sim.cardDir() + "/sd/2015_04_14/1/rec_0001.avi", "camera one");
    writeFile(sim.cardDir() + "/sd/2015_04_15/3/rec_0002.avi", QByteArray(100000, 'x'));
    downloads = f.dir.path() + "/downloads";
    // Directory points below the fixture's folder, and nothing here creates that folder, which the
    // nothing-ticked test relies on.
    f.writeIni(QString("[IP_Cam]\nURL=%1\nUserName=%2\nPassword=%3\nDirectory=%4\n")
                   .arg(sim.baseAddress(), sim.user(), sim.password(), downloads)
                   .toUtf8());
    form = f.make();
    form->show();
    QTest::mouseClick(form->Show_AdvGlowButton, Qt::LeftButton);
    // The test takes Restart becoming enabled again as the end of the listing.
    ASSERT_TRUE(waitFor([&] { return form->Reboot_AdvGlowButton->isEnabled(); }));
    ASSERT_EQ(form->HTMLCheckList1->count(), 3);
  }
  // Presses Download and waits for the end of the copy.
  void download() {
    // The spy exists before the handler runs, so a done signal sent from within the handler itself
    // is still counted.
    QSignalSpy done(form->WebCopy1, &sdcb::WebCopy::OnCopyDone);
    // The handler itself: ticks set from code leave the button as it was.
    form->Download_AdvGlowButtonClick();
    EXPECT_FALSE(form->Reboot_AdvGlowButton->isEnabled());
    ASSERT_TRUE(waitFor([&] { return done.count() == 1; }));
    EXPECT_TRUE(form->Reboot_AdvGlowButton->isEnabled());
  }

  // generate 0 gives an empty card, so the listing holds exactly the three files SetUp writes,
  // which the count of 3 checks.
  SimProcess sim{{}, 0};
  FormFixture f;
  QString downloads;
  std::unique_ptr<TForm1> form;
};

TEST_F(DownloadWindow, TheTickedFilesArriveCompleteAndSameNamesDoNotOverwriteEachOther) {
  form->HTMLCheckList1->CheckAll();
  download();
  EXPECT_TRUE(f.errors.isEmpty()) << f.errors.join("\n").toStdString();
  EXPECT_TRUE(form->State.FileDone);
  EXPECT_FALSE(form->State.CopyCancelled);
  QStringList names = QDir(downloads).entryList(QDir::Files);
  names.sort();
  // The two same-named recordings come from different folders; the second to arrive gets " (2)"
  // before its extension. Which camera gets which name is not fixed, so their contents are
  // compared as a set.
  EXPECT_EQ(names, QStringList({"rec_0001 (2).avi", "rec_0001.avi", "rec_0002.avi"}));
  const QByteArray first = contents(downloads + "/rec_0001.avi");
  const QByteArray second = contents(downloads + "/rec_0001 (2).avi");
  EXPECT_EQ(QSet<QByteArray>({first, second}), QSet<QByteArray>({"camera zero", "camera one"}));
  EXPECT_EQ(contents(downloads + "/rec_0002.avi"), QByteArray(100000, 'x'));
}

TEST_F(DownloadWindow, AWrongPasswordIsReportedPerFileAndWritesNothing) {
  writeFile(downloads + "/rec_0002.avi", "left from an earlier run");
  form->PW_AdvEdit->setText(QStringLiteral("wrong"));
  // Row 0 stays unticked, so two files are asked for and each fails with its own 401, giving "2 of
  // 2".
  form->HTMLCheckList1->updateTicks([](std::vector<char>& ticks) { ticks = {0, 1, 1}; });
  download();
  ASSERT_EQ(f.errors.size(), 1);
  const QString error = f.errors[0];
  EXPECT_TRUE(error.startsWith("2 of 2 files were not downloaded:")) << error.toStdString();
  EXPECT_EQ(error.count("401"), 2) << error.toStdString();
  // The wrong password must not appear in the message.
  EXPECT_FALSE(error.contains("wrong"));
  EXPECT_EQ(QDir(downloads).entryList(QDir::Files), QStringList({"rec_0002.avi"}));
  EXPECT_EQ(contents(downloads + "/rec_0002.avi"), "left from an earlier run");
}

TEST_F(DownloadWindow, NothingTickedQueuesNothingAndStillEnablesRestart) {
  download();
  EXPECT_TRUE(f.errors.isEmpty());
  EXPECT_TRUE(form->WebCopy1->Items.isEmpty());
  // With no ticks even the download folder is left uncreated.
  EXPECT_FALSE(QDir(downloads).exists());
}

} // namespace
