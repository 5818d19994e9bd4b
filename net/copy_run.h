#pragma once
// One copy as the thread that started it sees it: its events and its result. The transfer
// itself (CopyTransfer) runs on the engine's thread and reports here, queued.
#include "net/copy_transfer.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <mutex>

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
  // Items not fetched because the file was in the folder already.
  QList<int> alreadyThere;
  // Lines for the user beside the items' ends, each once (the folder's ledger was started anew).
  QStringList notices;
};

class CopyRun : public QObject {
  Q_OBJECT
public:
  CopyRun(int copyId, QList<CopyItem> items, CopySettings settings, HttpEngine* engine,
          QObject* parent = nullptr);
  // A copy still running stops without further events; its temp files are gone when this
  // returns.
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
  // Stops the copy without further events; its temp files are gone when this returns.
  void abandon();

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

  // Drops the transfer on the engine's thread; with wait, returns once it is gone.
  void dropTransfer(bool wait);
  // Any thread: runs event on this copy's thread, after the events delivered before it.
  void deliver(std::function<void()> event);
  void drain();

  HttpEngine* m_engine;
  // Belongs to the engine's thread once started; deleted there.
  CopyTransfer* m_transfer;
  std::mutex m_inboxMutex;
  std::deque<std::function<void()>> m_inbox; // under m_inboxMutex
  bool m_drainPosted = false;                // under m_inboxMutex
  State m_state = State::Waiting;
  CopyResult m_result;
  ItemEnd m_lastEnd;
};

} // namespace sdcb

Q_DECLARE_METATYPE(sdcb::CopyResult)
