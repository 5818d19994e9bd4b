#include "net/copy_run.h"

namespace sdcb {

CopyRun::CopyRun(int copyId, QList<CopyItem> items, CopySettings settings, Launch launch,
                 QObject* parent)
    : QObject(parent), m_stopFlag(std::make_shared<std::atomic<bool>>(false)), m_transfer(nullptr),
      m_launch(std::move(launch)) {
  qRegisterMetaType<sdcb::CopyResult>();
  m_result.copyId = copyId;
  m_result.total = static_cast<int>(items.size());
  m_transfer = new CopyTransfer(std::move(items), std::move(settings), m_stopFlag);
  // Made here so that the transfer's reports arrive, queued, on this thread.
  connect(
      m_transfer, &CopyTransfer::progress, this,
      [this](int number, const QString& name, quint64 received, qint64 expected, double seconds) {
        if (m_state == State::Running) emit progressed(number, name, received, expected, seconds);
      });
  connect(m_transfer, &CopyTransfer::itemDone, this, &CopyRun::onItemDone);
  connect(m_transfer, &CopyTransfer::retrying, this, [this](int delayMs) {
    if (m_state == State::Running) emit retrying(delayMs);
  });
  connect(m_transfer, &CopyTransfer::finished, this, [this] {
    if (m_state == State::Running) finish();
  });
  connect(m_transfer, &CopyTransfer::stopped, this, [this] {
    if (m_state == State::Cancelling) finish();
  });
}

CopyRun::~CopyRun() {
  // Never launched: the transfer is still ours, on this thread.
  if (m_state == State::Waiting) delete m_transfer;
}

void CopyRun::start() {
  if (m_state != State::Waiting) return;
  m_state = State::Running;
  m_launch(m_transfer);
}

bool CopyRun::cancel() {
  if (m_state != State::Running && m_state != State::Waiting) return false;
  const bool launched = m_state == State::Running;
  m_state = State::Cancelling;
  m_result.cancelled = true;
  if (launched) {
    // The read loop on the worker sees the flag at once; the call ends the transfer there and
    // answers with stopped(), once the temp file is gone.
    m_stopFlag->store(true, std::memory_order_relaxed);
    QMetaObject::invokeMethod(m_transfer, &CopyTransfer::stop, Qt::QueuedConnection);
  }
  const QPointer<CopyRun> alive(this);
  emit cancelled();
  if (alive && !launched) finish();
  return true;
}

void CopyRun::onItemDone(int idx, const QString& fileName, const QString& reason,
                         const QString& writtenPath, bool alreadyThere, quint64 bytes) {
  // After a cancel the transfer may still have ended an item: that item is no longer told.
  if (m_state != State::Running) return;
  if (alreadyThere) {
    m_result.alreadyThere << idx;
  } else if (reason.isEmpty()) {
    m_result.writtenFiles << writtenPath;
  } else {
    m_result.failures.append({idx, fileName, reason});
  }
  m_lastEnd = {idx, reason, alreadyThere};
  emit itemEnded(idx, bytes);
}

void CopyRun::finish() {
  if (m_state == State::Finished) return;
  const bool launched = m_state != State::Waiting;
  m_state = State::Finished;
  if (launched) {
    m_transfer->deleteLater();
  } else {
    delete m_transfer;
  }
  m_transfer = nullptr;
  emit finished(m_result);
}

} // namespace sdcb
