#pragma once
// One copy of the downloader as the window thread sees it: its dialog, its events and its
// result. The transfer itself (CopyTransfer) runs on the downloader's worker thread and reports
// here; what reaches the window is the same whichever thread does the work.
#include "net/copy_transfer.h"
#include "platform/copy_dialog.h"

#include <QElapsedTimer>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace sdcb {

struct WebCopyFailure {
  int index = 0;
  QString fileName;
  QString reason;
};

// How one item ended.
struct WebCopyItemEnd {
  int index = -1; // -1: no item has ended yet
  QString reason; // empty: fetched, or already there
  bool alreadyThere = false;
};

struct WebCopyResult {
  int copyId = 0;
  int total = 0;
  bool cancelled = false;
  QList<WebCopyFailure> failures;
  QStringList writtenFiles;
  // Items not fetched because the file was in the folder already, with the announced length.
  QList<int> alreadyThere;
};

class CopyJob : public QObject {
  Q_OBJECT
public:
  // launch hands the transfer to the worker thread and starts it there; it is called once, by
  // start().
  using Launch = std::function<void(CopyTransfer*)>;
  CopyJob(int copyId, QList<WebCopyItem> items, CopySettings settings, WebCopyTexts texts,
          Launch launch, QObject* parent = nullptr);
  // The transfer must be gone by now (the downloader ends its worker first); the dialog closes.
  ~CopyJob() override;

  // Opens the dialog and begins with the first item.
  void start();
  // Stops the copy as the dialog's Cancel does; false when it has already stopped.
  bool cancel();
  // The item that ended last, as done() will report it.
  const WebCopyItemEnd& lastItemEnd() const { return m_lastEnd; }

signals:
  void fileDone(int idx);
  void cancelled();
  void done(const sdcb::WebCopyResult& result);

private:
  enum class State { Waiting, Running, Cancelling, Finished };

  void onProgress(int number, const QString& name, quint64 received, qint64 expected,
                  double seconds);
  void onItemDone(int idx, const QString& fileName, const QString& reason,
                  const QString& writtenPath, bool alreadyThere, quint64 bytes);
  void finish();
  void showCopyProgress();

  const int m_copyId;
  const int m_total;
  const bool m_showDialog;
  const WebCopyTexts m_texts;
  const std::shared_ptr<std::atomic<bool>> m_stopFlag;
  // Lives on the worker thread once launched; deleted there (deleteLater) when the copy ends.
  CopyTransfer* m_transfer;
  Launch m_launch;
  State m_state = State::Waiting;
  WebCopyResult m_result;
  WebCopyItemEnd m_lastEnd;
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

Q_DECLARE_METATYPE(sdcb::WebCopyResult)
