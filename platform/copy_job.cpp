/*
 * Connects a CopyRun's signals to the dialog and to the job's own signals, and keeps the running
 * totals the dialog's whole-copy lines need. The bytes of ended items plus the bytes of the item
 * in hand give the copy's total so far, timed from start(). onFinished marks the job ended, closes
 * the dialog at once and emits done on a later turn of the event loop.
 */
#include "platform/copy_job.h"

#include "core/transfer/copy_estimate.h"

#include <QTimer>

namespace sdcb {

CopyJob::CopyJob(CopyRun* run, WebCopyTexts texts, bool showDialog, QObject* parent)
    : QObject(parent), m_run(run), m_texts(std::move(texts)), m_showDialog(showDialog) {
  // As the run's parent, the job deletes the run when it is itself deleted.
  m_run->setParent(this);
  connect(m_run, &CopyRun::progressed, this, &CopyJob::onProgress);
  connect(m_run, &CopyRun::retrying, this, [this](int delayMs) {
    if (m_dialog) m_dialog->showRetry(delayMs);
  });
  connect(m_run, &CopyRun::itemEnded, this, &CopyJob::onItemEnded);
  connect(m_run, &CopyRun::cancelled, this, [this] {
    if (m_dialog) m_dialog->setCancelling();
    emit cancelled();
  });
  connect(m_run, &CopyRun::finished, this, &CopyJob::onFinished);
}

CopyJob::~CopyJob() {
  closeDialog();
}

void CopyJob::start() {
  if (m_ended) return;
  m_clock.start();
  if (m_showDialog) {
    // No parent: the dialog is a top-level window; m_dialog is a QPointer, so it reads null if the
    // dialog is destroyed elsewhere.
    m_dialog = new CopyDialog(m_texts);
    connect(m_dialog, &CopyDialog::cancelRequested, this, &CopyJob::cancel);
    m_dialog->showCentred();
  }
  m_run->start();
}

bool CopyJob::cancel() {
  return m_run->cancel();
}

void CopyJob::onProgress(int number, const QString& name, quint64 received, qint64 expected,
                         double seconds) {
  if (!m_dialog) return;
  // The file line is rewritten only when the item changes, not on every progress report.
  if (number != m_shownNumber || name != m_shownName) {
    m_dialog->beginItem(number, m_run->total(), name);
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
  progress.filesTotal = m_run->total();
  // Bytes of the item in hand are added to those of the ended items.
  progress.bytes = m_bytesDone + m_currentReceived;
  progress.seconds = static_cast<double>(m_clock.elapsed()) / 1000.0;
  progress.currentExpected = m_currentExpected;
  progress.currentReceived = m_currentReceived;
  m_dialog->showCopyProgress(m_filesDone, m_run->total(), progress.bytes, copyRate(progress),
                             copyTimeLeft(progress));
}

void CopyJob::onItemEnded(int idx, quint64 bytes) {
  ++m_filesDone;
  m_bytesDone += bytes;
  // Until the next item reports, the item in hand counts as 0 bytes, so the bytes just added to
  // m_bytesDone are not counted twice.
  m_currentExpected = -1;
  m_currentReceived = 0;
  showCopyProgress();
  emit fileDone(idx);
}

void CopyJob::onFinished(const WebCopyResult& result) {
  m_ended = true;
  closeDialog();
  // What is pending once the dialog has gone is handled before the copy reports its end.
  QTimer::singleShot(0, this, [this, result] { emit done(result); });
}

void CopyJob::closeDialog() {
  if (!m_dialog) return;
  m_dialog->closeForGood();
  m_dialog->deleteLater();
  // Cleared so that a later call, such as the destructor's after onFinished, does nothing.
  m_dialog = nullptr;
}

} // namespace sdcb
