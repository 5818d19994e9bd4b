/*
 * Turns SIGTERM, SIGINT and SIGHUP into calls of a callback on the Qt event loop through a
 * self-pipe. The handler writes each signal's number as one byte to a non-blocking pipe. A
 * QSocketNotifier on the read end drains the pipe and passes each number to onSignal. The handler
 * reaches the pipe through a file-level variable: the constructor sets it, and the destructor
 * clears it after the earlier signal actions are restored.
 */
#include "net/stop_signals.h"

#include <QObject>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace sdcb {
namespace {
// The pipe's write end for the handler, which may use nothing but async-signal-safe calls.
volatile std::sig_atomic_t writeEnd = -1;

constexpr std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};

void handle(int number) {
  // Saved and restored so that the interrupted code sees errno as it was.
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(number);
  if (writeEnd >= 0) (void)!::write(writeEnd, &byte, 1);
  errno = saved;
}
} // namespace

struct StopSignals::Watch {
  std::function<void(int)> onSignal;
  std::array<int, 2> pipe{-1, -1};
  std::array<struct sigaction, kSignals.size()> previous{};
  std::unique_ptr<QSocketNotifier> notifier;
};

StopSignals::StopSignals(std::function<void(int)> onSignal) : m_watch(std::make_unique<Watch>()) {
  Watch& watch = *m_watch;
  watch.onSignal = std::move(onSignal);
  if (::pipe2(watch.pipe.data(), O_CLOEXEC | O_NONBLOCK) != 0) return;
  writeEnd = watch.pipe[1];
  watch.notifier = std::make_unique<QSocketNotifier>(watch.pipe[0], QSocketNotifier::Read);
  QObject::connect(watch.notifier.get(), &QSocketNotifier::activated, watch.notifier.get(),
                   [&watch] {
                     unsigned char number = 0;
                     // The read end is non-blocking, so the loop stops once the pipe is empty,
                     // after taking every signal queued since the last activation.
                     while (::read(watch.pipe[0], &number, 1) == 1)
                       watch.onSignal(int(number));
                   });
  struct sigaction action {};
  action.sa_handler = &handle;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kSignals.size(); ++i)
    ::sigaction(kSignals[i], &action, &watch.previous[i]);
}

StopSignals::~StopSignals() {
  Watch& watch = *m_watch;
  if (!watch.notifier) return;
  for (std::size_t i = 0; i < kSignals.size(); ++i)
    ::sigaction(kSignals[i], &watch.previous[i], nullptr);
  watch.notifier.reset();
  writeEnd = -1;
  ::close(watch.pipe[0]);
  ::close(watch.pipe[1]);
}

} // namespace sdcb
