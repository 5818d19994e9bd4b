#pragma once
// One copy of the downloader component as the window sees it: the engine's copy (CopyRun) with
// the progress dialog over it, and its events under the component's names.
#include "net/copy_run.h"
#include "platform/copy_dialog.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

namespace sdcb {

using WebCopyFailure = CopyFailure;
using WebCopyItemEnd = ItemEnd;
using WebCopyResult = CopyResult;

class CopyJob : public QObject {
  Q_OBJECT
public:
  // Takes run over (as its child); with showDialog, the dialog shows while it runs.
  CopyJob(CopyRun* run, WebCopyTexts texts, bool showDialog, QObject* parent = nullptr);
  // The dialog closes.
  ~CopyJob() override;

  // Opens the dialog and begins with the first item.
  void start();
  // Stops the copy as the dialog's Cancel does; false when it has already stopped.
  bool cancel();
  // The item that ended last, as done() will report it.
  const WebCopyItemEnd& lastItemEnd() const { return m_run->lastItemEnd(); }

signals:
  void fileDone(int idx);
  void cancelled();
  void done(const sdcb::WebCopyResult& result);

private:
  void onProgress(int number, const QString& name, quint64 received, qint64 expected,
                  double seconds);
  void onItemEnded(int idx, quint64 bytes);
  void onFinished(const WebCopyResult& result);
  void closeDialog();
  void showCopyProgress();

  CopyRun* m_run;
  const WebCopyTexts m_texts;
  const bool m_showDialog;
  bool m_ended = false; // cancelled before it began, or done
  QPointer<CopyDialog> m_dialog;
  int m_shownNumber = 0;
  QString m_shownName;
  // The whole copy, for the dialog: since start(), items ended and their bytes, the item in hand.
  QElapsedTimer m_clock;
  int m_filesDone = 0;
  quint64 m_bytesDone = 0;
  qint64 m_currentExpected = -1;
  quint64 m_currentReceived = 0;
};

} // namespace sdcb
