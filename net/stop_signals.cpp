/*
 * Hands signals to the event loop through a self-pipe: the handler writes each signal number as
 * one byte, and a notifier on the read end calls onSignal for each byte read. Handlers for
 * kSignals replace the previous actions, which the destructor puts back before closing the pipe.
 */
#include "net/stop_signals.h"

#include <QSocketNotifier>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace sdcb {
namespace {
// The pipe's write end for the handler, which may use nothing but async-signal-safe calls.
volatile std::sig_atomic_t writeEnd = -1;
} // namespace

StopSignals::StopSignals(std::function<void(int)> onSignal) : m_onSignal(std::move(onSignal)) {
  // Without a pipe, no handler is installed and the destructor does nothing.
  if (::pipe2(m_pipe.data(), O_CLOEXEC | O_NONBLOCK) != 0) return;
  writeEnd = m_pipe[1];
  m_notifier = std::make_unique<QSocketNotifier>(m_pipe[0], QSocketNotifier::Read);
  QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] {
    unsigned char number = 0;
    // The read end does not block, so this drains every waiting byte and then stops.
    while (::read(m_pipe[0], &number, 1) == 1)
      m_onSignal(int(number));
  });
  struct sigaction action {};
  action.sa_handler = &StopSignals::handle;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kSignals.size(); ++i)
    ::sigaction(kSignals[i], &action, &m_previous[i]);
}

StopSignals::~StopSignals() {
  if (!m_notifier) return;
  for (std::size_t i = 0; i < kSignals.size(); ++i)
    ::sigaction(kSignals[i], &m_previous[i], nullptr);
  m_notifier.reset();
  writeEnd = -1;
  ::close(m_pipe[0]);
  ::close(m_pipe[1]);
}

void StopSignals::handle(int number) {
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(number);
  if (writeEnd >= 0) (void)!::write(writeEnd, &byte, 1);
  errno = saved;
}

} // namespace sdcb
