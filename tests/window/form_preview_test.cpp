// Play and "next" in the real window against the simulated server.
#include "support/form_fixture.h"
#include "support/sim_process.h"
#include "support/wait.h"

#include "platform/check_list.h"
#include "platform/edit_box.h"
#include "platform/glow_button.h"
#include "platform/html_check_box.h"
#include "platform/picture_view.h"
#include "platform/web_copy.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A real JPEG whose size tells which snapshot is shown.
QByteArray jpeg(int width) {
  // Only the width changes between calls and the height stays 30, so the width of the shown
  // picture tells which card file the viewer decoded.
  QImage image(width, 30, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // The image is encoded as JPEG into memory, so the card holds a real picture that the viewer has
  // to decode.
  image.save(&buffer, "JPG");
  return bytes;
}

// Each test gets a fresh simulated server. Its card holds three recordings in two day folders and
// three snapshots, and a FormFixture collects opened files, errors, messages and questions.
class PreviewWindow : public testing::Test {
protected:
  void SetUp() override {
    // The test stops here if the simulated server cannot start, and the server's error text is
    // printed.
    ASSERT_TRUE(sim.start()) << sim.errorText().toStdString();
    for (const char* name :
         {"/sd/2015_04_14/0/rec_a.avi", "/sd/2015_04_14/3/rec_b.avi", "/sd/2015_04_15/1/rec_c.avi"})
      ASSERT_TRUE(writeFile(sim.cardDir() + name, QByteArray("recording ") + name));
    // Snapshot widths run 40, 50 and 60 in the order written. They are stored under the
    // card-relative path, so widthOf can map a list entry back to its width.
    int width = 40;
    for (const char* name :
         {"/sd/snapshort/chn1_2015_04_14_0800.jpg", "/sd/snapshort/chn2_2015_04_14_0900.jpg",
          "/sd/snapshort/chn4_2015_04_15_1000.jpg"}) {
      ASSERT_TRUE(writeFile(sim.cardDir() + name, jpeg(width)));
      widths[QString(name)] = width;
      width += 10;
    }
  }
  // Starts the window with the settings and lists the card.
  void open(const QByteArray& extra = {}) {
    // The settings are written before the window is made, so it reads the server's address and
    // credentials at start-up. Extra lines follow the Password line and so stay in the [IP_Cam]
    // section.
    f.writeIni(QString("[IP_Cam]\nURL=%1\nUserName=%2\nPassword=%3\n")
                   .arg(sim.baseAddress(), sim.user(), sim.password())
                   .toUtf8() +
               extra);
    form = f.make();
    form->show();
    checkSd();
  }
  void checkSd() {
    // Show lists the card, and the Reboot button becoming enabled again is taken as the end of
    // listing. Exactly three entries must then be present.
    QTest::mouseClick(form->Show_AdvGlowButton, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return form->Reboot_AdvGlowButton->isEnabled(); }));
    ASSERT_EQ(form->HTMLCheckList1->count(), 3);
  }
  void tick(const std::vector<char>& ticks) {
    // The whole tick vector is replaced, so the vector passed in needs one entry per list item.
    form->HTMLCheckList1->updateTicks([&](std::vector<char>& t) { t = ticks; });
  }
  QString entry(int i) const {
    return QString::fromStdString(std::string(form->HTMLCheckList1->texts()[std::size_t(i)]));
  }
  // The card file behind list item i: "/mnt/sd/..." lies at <card>/sd/...
  QString cardPath(int i) const { return sim.cardDir() + entry(i).mid(4); }
  QByteArray cardBytes(int i) const { return readFile(cardPath(i)); }
  int shownWidth() const { return form->ImageEnView1->pictureSize().width(); }
  // The lookup drops the first four characters of the entry, as cardPath does. For example,
  // '/mnt/sd/snapshort/chn1_2015_04_14_0800.jpg' becomes '/sd/snapshort/chn1_2015_04_14_0800.jpg',
  // the key SetUp stored.
  int widthOf(int i) const { return widths.value(entry(i).mid(4)); }
  // This is where the window is expected to put a file in the program's folder, with native
  // separators because that is how paths are compared.
  QString preview(const char* name) const { return QDir::toNativeSeparators(f.home + "/" + name); }

  SimProcess sim{{}, 0};
  FormFixture f;
  std::unique_ptr<TForm1> form;
  QHash<QString, int> widths;
};

// Ticking items 0 and 2 must open the same preview file twice, each time with that recording's
// card bytes. onOpen records the most copies running at any open, so a result of 0 shows that each
// fetch had ended before the application got the file.
TEST_F(PreviewWindow, PlayOpensEachTickedRecordingInListOrderAfterTheOneBeforeHasEnded) {
  open();
  tick({1, 0, 1});
  int runningAtOpen = -1;
  f.onOpen = [&](const QString&) {
    runningAtOpen = std::max(runningAtOpen, form->WebCopy1->runningCopies());
  };
  form->Play_AdvGlowButtonClick();
  EXPECT_TRUE(f.errors.isEmpty()) << f.errors.join("\n").toStdString();
  EXPECT_EQ(f.opened, QStringList({preview("Grandstream.avi"), preview("Grandstream.avi")}));
  EXPECT_EQ(f.openedContents, QList<QByteArray>({cardBytes(0), cardBytes(2)}));
  EXPECT_EQ(runningAtOpen, 0) << "no fetch runs while the application has the file";
  // CurrentItem is left on the last ticked item played.
  EXPECT_EQ(form->State.CurrentItem, 2);
  EXPECT_TRUE(f.questions.isEmpty());
}

// A Download keeps files that are already there; the preview file is always fetched afresh, even
// when the last preview has the very length of the next recording.
TEST_F(PreviewWindow, PlayAfterADownloadFetchesEvenAPreviewFileOfTheSameLength) {
  open();
  tick({1, 0, 0});
  // The test waits for the download's single completion signal. It then overwrites the preview
  // file with placeholder bytes of the same length, so a length check alone would treat the file
  // as current; Play must still open the card's bytes.
  QSignalSpy done(form->WebCopy1, &sdcb::WebCopy::OnCopyDone);
  form->Download_AdvGlowButtonClick();
  ASSERT_TRUE(waitFor([&] { return done.count() == 1; }));
  ASSERT_TRUE(writeFile(preview("Grandstream.avi"), QByteArray(cardBytes(0).size(), 'p')));
  form->Play_AdvGlowButtonClick();
  EXPECT_TRUE(f.errors.isEmpty()) << f.errors.join("\n").toStdString();
  EXPECT_EQ(f.openedContents, QList<QByteArray>({cardBytes(0)}));
}

TEST_F(PreviewWindow, AFailedFetchOpensNothingAndIsToldOnceAtTheEnd) {
  open();
  // A stale preview file is present and the middle recording is removed from the card. Items 0 and
  // 2 must still open with their own bytes, and a single error at the end counts the failure as '1
  // of 3'.
  ASSERT_TRUE(writeFile(preview("Grandstream.avi"), "left from an earlier run"));
  ASSERT_TRUE(QFile::remove(cardPath(1)));
  tick({1, 1, 1});
  form->Play_AdvGlowButtonClick();
  EXPECT_EQ(f.openedContents, QList<QByteArray>({cardBytes(0), cardBytes(2)}));
  ASSERT_EQ(f.errors.size(), 1);
  // The error names the failed file by its last path segment only.
  const QString name = entry(1).section('/', -1);
  EXPECT_TRUE(
      f.errors[0].startsWith("1 of 3 files could not be previewed:\n" + name + ": HTTP 404"))
      << f.errors[0].toStdString();
}

TEST_F(PreviewWindow, AnApplicationThatCannotOpenTheFileIsToldAndPlayGoesOn) {
  open();
  tick({1, 1, 0});
  // openResult makes every open fail with this text. Both ticked recordings are still tried, each
  // one gives a message, and no continue question is asked.
  f.openResult = {"no application is set to open video/x-msvideo files", 0};
  form->Play_AdvGlowButtonClick();
  EXPECT_EQ(f.opened.size(), 2);
  ASSERT_EQ(f.messages.size(), 2);
  EXPECT_TRUE(f.messages[0].endsWith(
      "could not be played: no application is set to open video/x-msvideo files."))
      << f.messages[0].toStdString();
  EXPECT_TRUE(f.questions.isEmpty());
}

TEST_F(PreviewWindow, AnApplicationThatReturnsAtOnceIsNotFloodedWithRecordings) {
  open();
  // An empty text with 0 stands for an application that returns at once, so the window asks before
  // each further recording. Answering no stops after one of three; answering yes opens all three
  // and asks twice.
  f.openResult = {QString(), 0};
  const struct {
    bool answer;
    int opened;
  } cases[] = {{false, 1}, {true, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    f.opened.clear();
    f.questions.clear();
    f.continueAnswer = c.answer;
    tick({1, 1, 1});
    form->Play_AdvGlowButtonClick();
    EXPECT_EQ(f.opened.size(), c.opened);
    // Asked before each next recording, never after the last.
    EXPECT_EQ(f.questions.size(), c.answer ? 2 : 1);
    EXPECT_EQ(f.questions.value(0), "Continue with the next recording?");
  }
}

TEST_F(PreviewWindow, AListChangedUnderARunningPlayEndsItAfterTheCurrentRecording) {
  open();
  tick({1, 1, 1});
  // There are two ways to change the list during play: switching the AVI/JPG mode, and listing
  // again with Show. Either is fired from inside the first open, so Play must stop after that
  // recording.
  const std::function<void()> changes[] = {
      [&] { QTest::mouseClick(form->AVIJPG_Checkbox, Qt::LeftButton, {}, QPoint(6, 10)); },
      [&] { QTest::mouseClick(form->Show_AdvGlowButton, Qt::LeftButton); },
  };
  for (const auto& change : changes) {
    f.opened.clear();
    // AVI mode is restored if the previous round switched it. The test then waits for Reboot to be
    // enabled before ticking again.
    if (form->AVIJPG_Checkbox->isChecked())
      QTest::mouseClick(form->AVIJPG_Checkbox, Qt::LeftButton, {}, QPoint(6, 10));
    waitFor([&] { return form->Reboot_AdvGlowButton->isEnabled(); });
    tick({1, 1, 1});
    f.onOpen = [&](const QString&) { change(); };
    form->Play_AdvGlowButtonClick();
    EXPECT_EQ(f.opened.size(), 1);
    f.onOpen = nullptr;
  }
}

TEST_F(PreviewWindow, APreviewFileThatCannotBeWrittenIsToldOnceAndNothingIsFetched) {
  // The program's folder lies below a file: nothing can be created there, not even by root.
  ASSERT_TRUE(writeFile(f.dir.path() + "/file", "x"));
  // The program's folder now lies below a plain file. The credentials are typed into the edits
  // rather than taken from a settings file.
  f.home = f.dir.path() + "/file/app";
  form = f.make();
  form->show();
  form->IPURL_AdvEdit->setText(sim.baseAddress());
  form->PW_AdvEdit->setText(sim.password());
  checkSd();
  tick({1, 1, 1});
  form->Play_AdvGlowButtonClick();
  ASSERT_EQ(f.errors.size(), 1);
  EXPECT_TRUE(f.errors[0].startsWith("The preview file cannot be written into"))
      << f.errors[0].toStdString();
  EXPECT_TRUE(f.opened.isEmpty());
  // No request under /mnt/ reached the server, so the preview folder is checked before anything is
  // fetched.
  EXPECT_FALSE(sim.accessLog().contains("/mnt/"));
}

// In JPG mode Play shows the first ticked snapshot in the picture view and opens nothing. Next
// then goes 2, 0, 2 through the ticked items only, skipping the unticked item 1.
TEST_F(PreviewWindow, ShowJpgAndNextGoThroughTheTickedSnapshotsAndWrapToTheFirst) {
  open("AVIJPG=1\n");
  tick({1, 0, 1});
  form->Play_AdvGlowButtonClick();
  ASSERT_TRUE(f.errors.isEmpty()) << f.errors.join("\n").toStdString();
  EXPECT_TRUE(form->ImageEnView1->isVisible());
  EXPECT_TRUE(form->Next_AdvGlowButton->isVisible());
  EXPECT_EQ(form->State.CurrentItem, 0);
  EXPECT_EQ(shownWidth(), widthOf(0));
  EXPECT_TRUE(f.opened.isEmpty());

  for (const int expected : {2, 0, 2}) {
    QTest::mouseClick(form->Next_AdvGlowButton, Qt::LeftButton);
    EXPECT_EQ(form->State.CurrentItem, expected);
    EXPECT_EQ(shownWidth(), widthOf(expected));
  }
  EXPECT_TRUE(f.errors.isEmpty()) << f.errors.join("\n").toStdString();
}

TEST_F(PreviewWindow, AFailedNextKeepsThePictureAndSaysWhy) {
  open("AVIJPG=1\n");
  tick({1, 0, 1});
  form->Play_AdvGlowButtonClick();
  ASSERT_EQ(shownWidth(), widthOf(0));
  const struct {
    const char* name;
    std::function<void()> breakIt;
    QString why;
  } cases[] = {
      {"missing on the card", [&] { QFile::remove(cardPath(2)); }, "HTTP 404"},
      {"no picture", [&] { writeFile(cardPath(2), "not a jpeg"); }, "not a picture"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    f.errors.clear();
    // The current item is reset to 0 so that each case's Next goes to item 2, whose card file was
    // just broken.
    form->State.CurrentItem = 0;
    c.breakIt();
    QTest::mouseClick(form->Next_AdvGlowButton, Qt::LeftButton);
    ASSERT_EQ(f.errors.size(), 1);
    EXPECT_TRUE(f.errors[0].contains(c.why)) << f.errors[0].toStdString();
    EXPECT_TRUE(f.errors[0].startsWith(entry(2).section('/', -1) + " could not be shown: "));
    // The picture of item 0 must stay shown and visible after the failed Next.
    EXPECT_EQ(shownWidth(), widthOf(0));
    EXPECT_TRUE(form->ImageEnView1->isVisible());
  }
}

// Switching back to AVI mode hides the picture. A direct Next call must then neither request
// anything under /mnt/ nor create the preview recording, and the 100 ms wait gives any stray
// request time to arrive.
TEST_F(PreviewWindow, TheModeSwitchHidesThePictureSoNextNeverFetchesARecording) {
  open("AVIJPG=1\n");
  tick({1, 1, 1});
  form->Play_AdvGlowButtonClick();
  ASSERT_TRUE(form->ImageEnView1->isVisible());
  QTest::mouseClick(form->AVIJPG_Checkbox, Qt::LeftButton, {}, QPoint(6, 10));
  EXPECT_FALSE(form->ImageEnView1->isVisible());
  const QByteArray logBefore = sim.accessLog();
  form->Next_AdvGlowButtonClick();
  QTest::qWait(100);
  EXPECT_EQ(sim.accessLog().count("/mnt/"), logBefore.count("/mnt/"));
  EXPECT_FALSE(QFile::exists(preview("Grandstream.avi")));
}

} // namespace
