#include "net/copy_run.h"

#include <QPointer>

namespace sdcb {

CopyRun::CopyRun(int copyId, QList<CopyItem> items, CopySettings settings, HttpEngine* engine,
                 QObject* parent)
    : QObject(parent), m_engine(engine), m_transfer(nullptr) {
  qRegisterMetaType<sdcb::CopyResult>();
  m_result.copyId = copyId;
  m_result.total = static_cast<int>(items.size());
  // Each report is queued to this thread. The transfer never outlives this copy, and after a
  // stop it says nothing more, so every report finds the copy alive.
  CopyTransfer::Events events;
  events.progress = [this](int number, const QString& name, quint64 received, qint64 expected,
                           double seconds) {
    deliver([this, number, name, received, expected, seconds] {
      if (m_state == State::Running) emit progressed(number, name, received, expected, seconds);
    });
  };
  events.itemDone = [this](int idx, const QString& fileName, const QString& reason,
                           const QString& writtenPath, bool alreadyThere, quint64 bytes) {
    deliver([this, idx, fileName, reason, writtenPath, alreadyThere, bytes] {
      onItemDone(idx, fileName, reason, writtenPath, alreadyThere, bytes);
    });
  };
  events.retrying = [this](int delayMs) {
    deliver([this, delayMs] {
      if (m_state == State::Running) emit retrying(delayMs);
    });
  };
  events.notice = [this](const QString& text) {
    deliver([this, text] {
      if (!m_result.notices.contains(text)) m_result.notices << text;
    });
  };
  events.finished = [this] {
    deliver([this] {
      if (m_state == State::Running) finish();
    });
  };
  m_transfer = new CopyTransfer(engine, std::move(items), std::move(settings), std::move(events));
}

CopyRun::~CopyRun() {
  dropTransfer(true);
}

void CopyRun::deliver(std::function<void()> event) {
  bool post = false;
  {
    const std::lock_guard lock(m_inboxMutex);
    m_inbox.push_back(std::move(event));
    post = !std::exchange(m_drainPosted, true);
  }
  // One wake-up of this thread for a run of reports, not one for each.
  if (post) QMetaObject::invokeMethod(this, &CopyRun::drain, Qt::QueuedConnection);
}

void CopyRun::drain() {
  const QPointer<CopyRun> alive(this);
  for (;;) {
    std::function<void()> event;
    bool more = false;
    {
      const std::lock_guard lock(m_inboxMutex);
      if (m_inbox.empty()) {
        m_drainPosted = false;
        return;
      }
      event = std::move(m_inbox.front());
      m_inbox.pop_front();
      more = !m_inbox.empty();
      // Whatever comes while this event runs asks for a drain of its own.
      if (!more) m_drainPosted = false;
    }
    // A handler may wait in an event loop of its own for what follows: a drain stays queued
    // whenever something waits, so that it still comes, in order.
    if (more) QMetaObject::invokeMethod(this, &CopyRun::drain, Qt::QueuedConnection);
    event();
    if (!alive || !more) return;
  }
}

void CopyRun::dropTransfer(bool wait) {
  if (!m_transfer) return;
  CopyTransfer* transfer = std::exchange(m_transfer, nullptr);
  if (!m_engine) {
    delete transfer;
    return;
  }
  const auto drop = [transfer] { delete transfer; };
  if (wait) {
    m_engine->run(drop);
  } else {
    m_engine->post(drop);
  }
}

void CopyRun::start() {
  if (m_state != State::Waiting) return;
  m_state = State::Running;
  if (!m_engine) {
    // Nothing can carry the items: each fails, in order.
    const QString why = QStringLiteral("no network access");
    for (int i = 0; i < m_result.total; ++i)
      QMetaObject::invokeMethod(
          this, [this, i, why] { onItemDone(i, QString(), why, QString(), false, 0); },
          Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (m_state == State::Running) finish();
        },
        Qt::QueuedConnection);
    return;
  }
  CopyTransfer* transfer = m_transfer;
  m_engine->post([transfer] { transfer->start(); });
}

bool CopyRun::cancel() {
  if (m_state != State::Running && m_state != State::Waiting) return false;
  const bool launched = m_state == State::Running;
  m_state = State::Cancelling;
  m_result.cancelled = true;
  if (launched && m_engine) {
    // Stopped on the engine's thread, where it removes its temp files; the answer comes back
    // after every report it sent before.
    CopyTransfer* transfer = m_transfer;
    m_engine->post([this, transfer] {
      transfer->stop();
      deliver([this] {
        if (m_state == State::Cancelling) finish();
      });
    });
  }
  const QPointer<CopyRun> alive(this);
  emit cancelled();
  if (alive && (!launched || !m_engine)) finish();
  return true;
}

void CopyRun::abandon() {
  if (m_state == State::Finished) return;
  m_state = State::Finished;
  dropTransfer(true);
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
  m_state = State::Finished;
  dropTransfer(false);
  emit finished(m_result);
}

} // namespace sdcb
