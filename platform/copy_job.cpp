#include "platform/copy_job.h"

#include "core/transfer/copy_estimate.h"

#include <QTimer>

namespace sdcb {

CopyJob::CopyJob(int copyId, QList<WebCopyItem> items, CopySettings settings, WebCopyTexts texts,
                 Launch launch, QObject* parent)
    : QObject(parent), m_copyId(copyId), m_total(static_cast<int>(items.size())),
      m_showDialog(settings.showDialog), m_texts(std::move(texts)),
      m_stopFlag(std::make_shared<std::atomic<bool>>(false)),
      m_transfer(new CopyTransfer(std::move(items), std::move(settings), m_stopFlag)),
      m_launch(std::move(launch)) {
  m_result.copyId = m_copyId;
  m_result.total = m_total;
  // Made here so that the transfer's reports arrive, queued, on this thread.
  connect(m_transfer, &CopyTransfer::progress, this, &CopyJob::onProgress);
  connect(m_transfer, &CopyTransfer::itemDone, this, &CopyJob::onItemDone);
  connect(m_transfer, &CopyTransfer::retrying, this, [this](int delayMs) {
    if (m_dialog && m_state == State::Running) m_dialog->showRetry(delayMs);
  });
  connect(m_transfer, &CopyTransfer::finished, this, [this] {
    if (m_state == State::Running) finish();
  });
  connect(m_transfer, &CopyTransfer::stopped, this, [this] {
    if (m_state == State::Cancelling) finish();
  });
}

CopyJob::~CopyJob() {
  // Never launched: the transfer is still ours, on this thread.
  if (m_state == State::Waiting) delete m_transfer;
  if (m_dialog) {
    m_dialog->closeForGood();
    m_dialog->deleteLater();
  }
}

void CopyJob::start() {
  if (m_state != State::Waiting) return;
  m_state = State::Running;
  m_clock.start();
  if (m_showDialog) {
    m_dialog = new CopyDialog(m_texts);
    connect(m_dialog, &CopyDialog::cancelRequested, this, &CopyJob::cancel);
    m_dialog->showCentred();
  }
  m_launch(m_transfer);
}

bool CopyJob::cancel() {
  if (m_state != State::Running && m_state != State::Waiting) return false;
  const bool launched = m_state == State::Running;
  m_state = State::Cancelling;
  m_result.cancelled = true;
  if (m_dialog) m_dialog->setCancelling();
  if (launched) {
    // The read loop on the worker sees the flag at once; the call ends the transfer there and
    // answers with stopped(), once the temp file is gone.
    m_stopFlag->store(true, std::memory_order_relaxed);
    QMetaObject::invokeMethod(m_transfer, &CopyTransfer::stop, Qt::QueuedConnection);
  }
  const QPointer<CopyJob> alive(this);
  emit cancelled();
  if (alive && !launched) finish();
  return true;
}

void CopyJob::onProgress(int number, const QString& name, quint64 received, qint64 expected,
                         double seconds) {
  if (!m_dialog || m_state != State::Running) return;
  if (number != m_shownNumber || name != m_shownName) {
    m_dialog->beginItem(number, m_total, name);
    m_shownNumber = number;
    m_shownName = name;
  }
  m_dialog->showProgress(received, expected, seconds);
  m_currentExpected = expected;
  m_currentReceived = received;
  showCopyProgress();
}

void CopyJob::showCopyProgress() {
  if (!m_dialog) return;
  CopyProgress progress;
  progress.filesDone = m_filesDone;
  progress.filesTotal = m_total;
  progress.bytes = m_bytesDone + m_currentReceived;
  progress.seconds = static_cast<double>(m_clock.elapsed()) / 1000.0;
  progress.currentExpected = m_currentExpected;
  progress.currentReceived = m_currentReceived;
  m_dialog->showCopyProgress(m_filesDone, m_total, progress.bytes, copyRate(progress),
                             copyTimeLeft(progress));
}

void CopyJob::onItemDone(int idx, const QString& fileName, const QString& reason,
                         const QString& writtenPath, bool alreadyThere, quint64 bytes) {
  // After a cancel the transfer may still have ended an item: that item is no longer told.
  if (m_state != State::Running) return;
  ++m_filesDone;
  m_bytesDone += bytes;
  m_currentExpected = -1;
  m_currentReceived = 0;
  showCopyProgress();
  if (alreadyThere) {
    m_result.alreadyThere << idx;
  } else if (reason.isEmpty()) {
    m_result.writtenFiles << writtenPath;
  } else {
    m_result.failures.append({idx, fileName, reason});
  }
  m_lastEnd = {idx, reason, alreadyThere};
  emit fileDone(idx);
}

void CopyJob::finish() {
  if (m_state == State::Finished) return;
  const bool launched = m_state != State::Waiting;
  m_state = State::Finished;
  if (launched) {
    m_transfer->deleteLater();
  } else {
    delete m_transfer;
  }
  m_transfer = nullptr;
  if (m_dialog) {
    m_dialog->closeForGood();
    m_dialog->deleteLater();
    m_dialog = nullptr;
  }
  // What is pending once the dialog has gone is handled before the copy reports its end.
  QTimer::singleShot(0, this, [this] { emit done(m_result); });
}

} // namespace sdcb
