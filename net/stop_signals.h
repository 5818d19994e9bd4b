#pragma once
// The requests to stop that a process gets from outside (a timer's stop or a logout, Ctrl+C, a
// closed terminal; on Windows Ctrl+C, Ctrl+Break, a closed console, a logoff or a shutdown),
// handed to the event loop instead of ending the process at once, so that a copy can stop
// cleanly and leave no temp file behind.
#include <functional>
#include <memory>

namespace sdcb {

class StopSignals {
public:
  // While it lives, each request calls onSignal(number) on the event loop of the thread that
  // made it, with the number of the signal it stands for (SIGINT, SIGTERM, ...; on Windows
  // Ctrl+Break is SIGBREAK and a closed console, logoff or shutdown SIGTERM). One at a time in a
  // process.
  explicit StopSignals(std::function<void(int)> onSignal);
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

private:
  struct Watch;
  std::unique_ptr<Watch> m_watch;
};

} // namespace sdcb
