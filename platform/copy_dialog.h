#pragma once
// The downloader's progress dialog: one per copy, shown while the copy runs and closed only by
// the copy's end. The user can ask to cancel; closing it any other way is refused.
#include <QDialog>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;

namespace sdcb {

// The dialog's texts; the defaults are the downloader's own.
struct WebCopyTexts {
  QString DlgCaption = QStringLiteral("Downloading");
  QString DlgDwnload = QStringLiteral("Downloading from SD-Card");
  QString DlgFileLabel = QStringLiteral("File :");
  QString DlgFileOfLabel = QStringLiteral("of");
  QString DlgProgressLabel = QStringLiteral("Progress :");
  QString DlgRateLabel = QStringLiteral("Transfer rate :");
  QString DlgTimeLabel = QStringLiteral("Estimated time left :");
  QString DlgElapsedTimeLabel = QStringLiteral("Elapsed time :");
  QString DlgCancel = QStringLiteral("Cancel");
  QString DlgTimeSec = QStringLiteral("sec");
  QString DlgTimeMin = QStringLiteral("minutes");
  // The whole copy: "All files : 2 of 5, 4.00 MB at 1.00 MB/s" and the time left for all.
  QString DlgAllFilesLabel = QStringLiteral("All files :");
  QString DlgAllRateWord = QStringLiteral("at");
  QString DlgAllTimeLabel = QStringLiteral("Time left for all files :");
  // A transfer that broke off and waits for its next try: "... trying again in 4 sec".
  QString DlgRetryLabel = QStringLiteral("Transfer broken off, trying again in");
};

class CopyDialog : public QDialog {
  Q_OBJECT
public:
  explicit CopyDialog(const WebCopyTexts& texts, QWidget* parent = nullptr);

  // Shows the dialog centred on the screen, titled with DlgCaption.
  void showCentred();

  // The transfer of item number (1-based) of total begins; fileName is the address's last segment.
  void beginItem(int number, int total, const QString& fileName);

  // received bytes so far of expected (negative: no length announced), seconds since the item
  // began.
  void showProgress(quint64 received, qint64 expected, double seconds);

  // The whole copy: done of total files, bytes so far at rate (bytes a second), and the seconds
  // left for all (not a number: not known yet).
  void showCopyProgress(int done, int total, quint64 bytes, double rate, double timeLeft);

  // The item in hand broke off and is tried again in delayMs; the next progress replaces this.
  void showRetry(int delayMs);

  // After Cancel: the button goes dead; the dialog stays until the copy has stopped.
  void setCancelling();

  // The copy has ended: the dialog may now close, and does.
  void closeForGood();

signals:
  void cancelRequested();

protected:
  void closeEvent(QCloseEvent* event) override;

public slots:
  // Escape and the like must not end the dialog.
  void reject() override {}

private:
  WebCopyTexts m_texts;
  bool m_mayClose = false;
  QLabel* m_fileLine = nullptr;
  QLabel* m_progressLine = nullptr;
  QLabel* m_rateLine = nullptr;
  QLabel* m_timeLine = nullptr;
  QLabel* m_elapsedLine = nullptr;
  QLabel* m_allFilesLine = nullptr;
  QLabel* m_allTimeLine = nullptr;
  QProgressBar* m_bar = nullptr;
  QPushButton* m_cancel = nullptr;
};

} // namespace sdcb
