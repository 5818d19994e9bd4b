#pragma once
// One copy as the thread that started it sees it: its events and its result. The transfer
// itself (CopyTransfer) runs on the downloader's worker thread and reports here; what reaches
// the starting thread is the same whichever thread does the work.
#include "net/copy_transfer.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

namespace sdcb {

struct CopyFailure {
  int index = 0;
  QString fileName;
  QString reason;
};

// How one item ended.
struct ItemEnd {
  int index = -1; // -1: no item has ended yet
  QString reason; // empty: fetched, or already there
  bool alreadyThere = false;
};

struct CopyResult {
  int copyId = 0;
  int total = 0;
  bool cancelled = false;
  QList<CopyFailure> failures;
  QStringList writtenFiles;
  // Items not fetched because the file was in the folder already, with the announced length.
  QList<int> alreadyThere;
};

class CopyRun : public QObject {
  Q_OBJECT
public:
  // launch hands the transfer to the worker thread and starts it there; it is called once, by
  // start().
  using Launch = std::function<void(CopyTransfer*)>;
  CopyRun(int copyId, QList<CopyItem> items, CopySettings settings, Launch launch,
          QObject* parent = nullptr);
  // The transfer must be gone by now (the downloader ends its worker first).
  ~CopyRun() override;

  int copyId() const { return m_result.copyId; }
  int total() const { return m_result.total; }
  // Begins with the first item.
  void start();
  // Stops the copy; false when it has already stopped. Says cancelled() at once and finished()
  // once nothing runs any more and no temp file is left.
  bool cancel();
  // The item that ended last, as finished() will report it.
  const ItemEnd& lastItemEnd() const { return m_lastEnd; }

signals:
  // While the copy runs: see CopyTransfer::progress and CopyTransfer::retrying.
  void progressed(int number, const QString& name, quint64 received, qint64 expected,
                  double seconds);
  void retrying(int delayMs);
  // An item has ended (lastItemEnd() tells how); bytes is what came of it.
  void itemEnded(int idx, quint64 bytes);
  void cancelled();
  // The copy has ended, every item told or the copy cancelled; nothing of it runs any more.
  void finished(const sdcb::CopyResult& result);

private:
  enum class State { Waiting, Running, Cancelling, Finished };

  void onItemDone(int idx, const QString& fileName, const QString& reason,
                  const QString& writtenPath, bool alreadyThere, quint64 bytes);
  void finish();

  const std::shared_ptr<std::atomic<bool>> m_stopFlag;
  // Lives on the worker thread once launched; deleted there (deleteLater) when the copy ends.
  CopyTransfer* m_transfer;
  Launch m_launch;
  State m_state = State::Waiting;
  CopyResult m_result;
  ItemEnd m_lastEnd;
};

} // namespace sdcb

Q_DECLARE_METATYPE(sdcb::CopyResult)
