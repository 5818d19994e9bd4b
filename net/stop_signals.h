#pragma once
// SIGTERM, SIGINT and SIGHUP (a timer's stop or a logout, Ctrl+C, a closed terminal) handed to
// the event loop instead of ending the process at once, so that a copy can stop cleanly and leave
// no temp file behind.
#include <QObject>

#include <array>
#include <csignal>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace sdcb {

class StopSignals {
public:
  // While it lives, each of the signals calls onSignal(number) on the event loop of the thread
  // that made it. One at a time in a process.
  explicit StopSignals(std::function<void(int)> onSignal);
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

private:
  static constexpr std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};
  static void handle(int number);

  std::function<void(int)> m_onSignal;
  std::array<int, 2> m_pipe{-1, -1};
  std::array<struct sigaction, kSignals.size()> m_previous{};
  std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace sdcb
