// The downloader's progress dialog as the user sees it while a real transfer runs.
#include "platform/web_copy.h"
#include "support/sim_process.h"
#include "tests/platform/web_copy_test_support.h"

#include "net/http_engine.h"
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace sdcb;
using namespace sdcb::webcopytest;

namespace {

// Looks up a dialog label by its object name and returns its text. A missing label yields "<no
// NAME>" rather than a null dereference, so a failed comparison names the label that was absent.
QString lineText(QWidget* dialog, const char* name) {
  auto* label = dialog->findChild<QLabel*>(name);
  return label ? label->text() : QStringLiteral("<no %1>").arg(name);
}

// Gives every dialog text a non-default value, so the parameterised test can show that each line
// is built from the WebCopyTexts the caller passes and not from fixed strings.
WebCopyTexts customTexts() {
  WebCopyTexts t;
  t.DlgCaption = "Lade";
  t.DlgDwnload = "Lade von SD-Karte";
  t.DlgFileLabel = "Datei :";
  t.DlgFileOfLabel = "von";
  t.DlgProgressLabel = "Fortschritt :";
  t.DlgRateLabel = "Rate :";
  t.DlgTimeLabel = "Restzeit :";
  t.DlgElapsedTimeLabel = "Vergangen :";
  t.DlgCancel = "Abbrechen";
  t.DlgTimeSec = "s";
  t.DlgTimeMin = "min";
  t.DlgAllFilesLabel = "Alle :";
  t.DlgAllRateWord = "mit";
  t.DlgAllTimeLabel = "Restzeit alle :";
  return t;
}

class CopyDialogTest : public ::testing::Test {
protected:
  // Recordings of 2 MB at 1 MB/s: long enough to look at the dialog, cancelled at the end.
  void SetUp() override {
    // At 1000000 bytes per second a 2000000-byte file needs about two seconds, and the dialog is
    // read well within that time.
    m_sim = std::make_unique<SimProcess>(
        QStringList{"--size", "2000000", "--rate", "1000000", "--no-snapshots"}, 6);
    // An assert in SetUp ends the test when the simulator fails to start and prints the
    // simulator's error text.
    ASSERT_TRUE(m_sim->start()) << m_sim->errorText().toStdString();
    const QDir card(m_sim->cardDir());
    // Walks every file below the card directory and maps it to a "/mnt/" path relative to the
    // card, so card/x/y.avi becomes /mnt/x/y.avi.
    QDirIterator it(m_sim->cardDir(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
      m_files << "/mnt/" + card.relativeFilePath(it.next());
    // Sorting fixes the order, so m_files[0] is the same file on every run and the expected
    // FileLine name can be predicted.
    m_files.sort();
    // The copy logs in to the simulator with the simulator's own user and password.
    m_copy.ProxyUserID = m_sim->user();
    m_copy.ProxyPassword = m_sim->password();
  }

  // Queues the first count sorted card files, each saved into the temporary folder.
  // m_files.value(i) gives an empty string past the end instead of failing.
  void queue(int count) {
    for (int i = 0; i < count; ++i)
      m_copy.Items << WebCopyItem{
          "http://" + m_sim->baseAddress() + m_files.value(i), m_tmp.path(), {}};
  }

  // Starts the copy and waits until its dialog shows data of the first file arriving.
  QWidget* startAndWaitForData(const WebCopyTexts& texts) {
    m_copy.Texts = texts;
    m_id = m_copy.ThreadExecute();
    QWidget* dialog = nullptr;
    // The first file has sent data once the progress line no longer starts with "<progress label>
    // 0 bytes".
    const QString nothingYet = texts.DlgProgressLabel + " 0 bytes";
    // The result of waitFor is not checked here. On a timeout the returned dialog may be null, so
    // callers assert on it.
    waitFor([&] {
      const QList<QWidget*> open = visibleDialogs();
      // Only the first visible dialog is taken.
      dialog = open.isEmpty() ? nullptr : open[0];
      return dialog && !lineText(dialog, "ProgressLine").startsWith(nothingYet);
    });
    return dialog;
  }

  void cancelAndWait(QWidget* dialog) {
    // The Cancel button is the only way these tests end the long transfer. The recorder must then
    // report this copy's id as done.
    QTest::mouseClick(dialog->findChild<QPushButton*>("Cancel"), Qt::LeftButton);
    ASSERT_TRUE(m_rec.waitDone(m_id));
  }

  // This member is declared first, so it is destroyed last, after the copy that writes into it.
  QTemporaryDir m_tmp;
  std::unique_ptr<SimProcess> m_sim;
  sdcb::HttpEngine m_network;
  QStringList m_files;
  // m_network is declared before the copy and so outlives it. m_rec is declared after m_copy, so
  // it is built on a finished copy and is destroyed before it.
  WebCopy m_copy{&m_network};
  Recorder m_rec{m_copy};
  // Id returned by ThreadExecute. Recorder queries and cancel waits use it to pick out this copy.
  int m_id = 0;
};

// A named set of dialog texts. PrintTo makes gtest print only the name when a case fails.
struct TextsCase {
  const char* name;
  WebCopyTexts texts;
};
void PrintTo(const TextsCase& c, std::ostream* os) {
  *os << c.name;
}

class DialogTexts : public CopyDialogTest, public ::testing::WithParamInterface<TextsCase> {};

TEST_P(DialogTexts, AreShownInTheTitleAndTheLines) {
  const WebCopyTexts& t = GetParam().texts;
  // Two files are queued so that the file and whole-copy lines carry "of 2" counts.
  queue(2);
  ShowWatcher shown;
  QWidget* dialog = startAndWaitForData(t);
  ASSERT_NE(dialog, nullptr);

  // The window first appears titled with the caption plus " ...". Once data flows, the title is
  // the download text plus " ...", so the title changes while the copy runs.
  EXPECT_EQ(shown.titles, QStringList{t.DlgCaption + " ..."});
  EXPECT_EQ(dialog->windowTitle(), t.DlgDwnload + " ...");
  EXPECT_EQ(
      lineText(dialog, "FileLine"),
      QString("%1 1 %2 2 : %3").arg(t.DlgFileLabel, t.DlgFileOfLabel, m_files[0].section('/', -1)));
  const QString progress = lineText(dialog, "ProgressLine");
  EXPECT_TRUE(progress.startsWith(t.DlgProgressLabel + " ")) << progress.toStdString();
  // The 2000000-byte file is shown as "2.00 MB", which shows decimal units with two decimal
  // places.
  EXPECT_TRUE(progress.endsWith(" " + t.DlgFileOfLabel + " 2.00 MB")) << progress.toStdString();
  const QString rate = lineText(dialog, "RateLine");
  EXPECT_TRUE(rate.startsWith(t.DlgRateLabel + " ") && rate.endsWith("/s")) << rate.toStdString();
  const QString left = lineText(dialog, "TimeLine");
  EXPECT_TRUE(left.startsWith(t.DlgTimeLabel + " ") && left.endsWith(" " + t.DlgTimeSec))
      << left.toStdString();
  const QString elapsed = lineText(dialog, "ElapsedLine");
  EXPECT_TRUE(elapsed.startsWith(t.DlgElapsedTimeLabel + " ") &&
              elapsed.endsWith(" " + t.DlgTimeSec))
      << elapsed.toStdString();
  const QString all = lineText(dialog, "AllFilesLine");
  // No file has finished yet, so the whole-copy line starts at 0 of 2.
  EXPECT_TRUE(all.startsWith(t.DlgAllFilesLabel + " 0 " + t.DlgFileOfLabel + " 2, ") &&
              all.contains(" " + t.DlgAllRateWord + " ") && all.endsWith("/s"))
      << all.toStdString();
  const QString allLeft = lineText(dialog, "AllTimeLine");
  EXPECT_TRUE(allLeft.startsWith(t.DlgAllTimeLabel + " ")) << allLeft.toStdString();
  EXPECT_EQ(dialog->findChild<QPushButton*>("Cancel")->text(), t.DlgCancel);
  // A known length runs the bar from 0 to 100. The length-less test below expects 0 instead.
  EXPECT_EQ(dialog->findChild<QProgressBar*>("Bar")->maximum(), 100);
  cancelAndWait(dialog);
}

// Runs the text test once with default WebCopyTexts and once with customTexts. The lambda names
// each instance after TextsCase::name.
INSTANTIATE_TEST_SUITE_P(Texts, DialogTexts,
                         ::testing::Values(TextsCase{"Defaults", WebCopyTexts{}},
                                           TextsCase{"SetByTheCaller", customTexts()}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CopyDialogTest, StaysOnTopCentredFixedAndClosesOnlyWithTheCopy) {
  queue(1);
  QWidget* dialog = startAndWaitForData(WebCopyTexts{});
  ASSERT_NE(dialog, nullptr);

  // With a single file the line carries no "1 of 1" count, only the label and the file name.
  EXPECT_EQ(lineText(dialog, "FileLine"), "File : " + m_files[0].section('/', -1));
  const Qt::WindowFlags flags = dialog->windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_FALSE(dialog->isModal());
  // The dialog is not modal and no modal widget is active, so the rest of the application stays
  // usable during a copy.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  // Equal minimum and maximum sizes mean the user cannot resize the dialog.
  EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
  const QPoint centre = dialog->screen()->availableGeometry().center();
  // The frame centre must lie within 2 pixels (Manhattan distance) of the screen's available
  // centre, which allows for rounding.
  EXPECT_LE((dialog->frameGeometry().center() - centre).manhattanLength(), 2);

  // close() returns false, and Escape and Alt+F4 leave the dialog open. The recorder sees no
  // events for the copy, so none of these ends or cancels it.
  EXPECT_FALSE(dialog->close());
  QTest::keyClick(dialog, Qt::Key_Escape);
  QTest::keyClick(dialog, Qt::Key_F4, Qt::AltModifier);
  QTest::qWait(20);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(m_rec.eventsOf(m_id).isEmpty());

  cancelAndWait(dialog);
  // Once the cancelled copy is done, no dialog is left visible.
  EXPECT_TRUE(visibleDialogs().isEmpty());
}

// No length announced: the bar runs as a marquee and the progress line names no total.
TEST(CopyDialogWithoutLength, RunsTheBarAsAMarquee) {
  QTemporaryDir tmp;
  sdcb::HttpEngine network;
  // The reply header has no Content-Length, so the copy does not know the length. The server holds
  // the transfer open until release() is called.
  ScriptedServer server("HTTP/1.1 200 OK\r\nConnection: close", QByteArray(10, 'x'), true);
  WebCopy copy(&network);
  copy.Items = {{server.address("/mnt/a.avi"), tmp.path(), {}}};
  Recorder rec(copy);
  const int id = copy.ThreadExecute();
  QWidget* dialog = nullptr;
  ASSERT_TRUE(waitFor([&] {
    dialog = visibleDialogs().value(0);
    // Without a total, the progress line shows only the bytes received and no "of" part.
    return dialog && lineText(dialog, "ProgressLine") == "Progress : 10 bytes";
  }));
  // A maximum of 0 puts a QProgressBar into its busy-indicator mode.
  EXPECT_EQ(dialog->findChild<QProgressBar*>("Bar")->maximum(), 0);
  // The time-left line keeps its label but shows no value.
  EXPECT_EQ(lineText(dialog, "TimeLine"), "Estimated time left : ");
  // Releasing the server lets the transfer finish. The file then holds all 10 bytes and no failure
  // is recorded.
  server.release();
  ASSERT_TRUE(rec.waitDone(id));
  EXPECT_TRUE(rec.result(id).failures.isEmpty());
  EXPECT_EQ(readFile(tmp.filePath("a.avi")), QByteArray(10, 'x'));
}

// The whole copy's lines as each file ends: files done, all bytes so far and, once every file
// is done, nothing left.
TEST(CopyDialogWholeCopy, CountsTheFilesAndBytesDoneOfAllFiles) {
  QTemporaryDir tmp;
  sdcb::HttpEngine network;
  ScriptedServer server("HTTP/1.1 200 OK\r\nContent-Length: 1500", QByteArray(1500, 'x'));
  WebCopy copy(&network);
  for (const char* name : {"/mnt/a.avi", "/mnt/b.avi", "/mnt/c.avi"})
    copy.Items << WebCopyItem{server.address(name), tmp.path(), {}};
  QStringList allFiles;
  QStringList allTime;
  // DirectConnection runs the lambda in the emitting thread when each file ends. This reads the
  // whole-copy lines at that moment, before later updates replace them.
  QObject::connect(
      &copy, &WebCopy::OnFileDone, &copy,
      [&] {
        QWidget* dialog = visibleDialogs().value(0);
        allFiles << (dialog ? lineText(dialog, "AllFilesLine") : "<no dialog>");
        allTime << (dialog ? lineText(dialog, "AllTimeLine") : "<no dialog>");
      },
      Qt::DirectConnection);
  Recorder rec(copy);
  const int id = copy.ThreadExecute();
  ASSERT_TRUE(rec.waitDone(id));
  ASSERT_EQ(allFiles.size(), 3);
  // Each file adds 1500 bytes, shown as 1.50 kB. Three files give 4500 bytes, shown as 4.50 kB, so
  // kB here means 1000 bytes.
  const QStringList expected{"All files : 1 of 3, 1.50 kB at ", "All files : 2 of 3, 3.00 kB at ",
                             "All files : 3 of 3, 4.50 kB at "};
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(allFiles[i].startsWith(expected[i]) && allFiles[i].endsWith("/s"))
        << allFiles[i].toStdString();
  }
  // Only after the last file is the remaining time exactly "0 sec". For earlier files only the
  // label is checked, because their estimate varies.
  EXPECT_EQ(allTime[2], "Time left for all files : 0 sec");
  for (const QString& line : allTime.mid(0, 2))
    EXPECT_TRUE(line.startsWith("Time left for all files : ")) << line.toStdString();
}

// A transfer that broke off says so while it waits for its next try; the bytes that came stay.
TEST(CopyDialogRetry, TellsTheWaitAndKeepsTheBytesSoFar) {
  QTemporaryDir tmp;
  sdcb::HttpEngine network;
  // The header announces 3000 bytes but the body has only 1200, so the transfer breaks off at 1200
  // of 3000.
  ScriptedServer server("HTTP/1.1 200 OK\r\nContent-Length: 3000", QByteArray(1200, 'x'));
  WebCopy copy(&network);
  // A single 90000 ms retry delay, which the rate line shows as "1 minutes 30 sec".
  copy.setRetryDelaysMs({90'000});
  copy.Items = {{server.address("/mnt/a.avi"), tmp.path(), {}}};
  Recorder rec(copy);
  const int id = copy.ThreadExecute();
  const auto rateLine = [] {
    QWidget* dialog = visibleDialogs().value(0);
    return dialog ? lineText(dialog, "RateLine") : QString();
  };
  ASSERT_TRUE(waitFor([&] { return rateLine().startsWith("Transfer broken off"); }))
      << rateLine().toStdString();
  QTest::qWait(300); // no later report covers it
  EXPECT_EQ(rateLine(), "Transfer broken off, trying again in 1 minutes 30 sec");
  EXPECT_EQ(lineText(visibleDialogs().value(0), "ProgressLine"), "Progress : 1.20 kB of 3.00 kB");
  // Cancelling during the retry wait must leave no part files behind in the target folder.
  copy.cancelCopy(id);
  ASSERT_TRUE(rec.waitDone(id));
  EXPECT_TRUE(partFiles(tmp.path()).isEmpty());
}

TEST(CopyDialogHidden, IsNeverShownWhenTheCallerSaysSo) {
  QTemporaryDir tmp;
  sdcb::HttpEngine network;
  ScriptedServer server("HTTP/1.1 200 OK\r\nContent-Length: 2", "ok");
  WebCopy copy(&network);
  // With ShowDialog false the copy still runs and writes the file, but no window is ever shown.
  copy.ShowDialog = false;
  copy.Items = {{server.address("/mnt/a.avi"), tmp.path(), {}}};
  Recorder rec(copy);
  ShowWatcher shown;
  const int id = copy.ThreadExecute();
  ASSERT_TRUE(rec.waitDone(id));
  EXPECT_TRUE(shown.titles.isEmpty());
  // With no dialog, the recorder sees only the events for file 0 and for the end of the copy.
  EXPECT_EQ(rec.eventsOf(id), (QStringList{"file 0", "done"}));
  EXPECT_EQ(readFile(tmp.filePath("a.avi")), "ok");
}

} // namespace
