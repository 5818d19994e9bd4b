#include "net/stop_signals.h"

#include <QMetaObject>
#include <QObject>

#include <atomic>
#include <csignal>

#include <windows.h>

namespace sdcb {
namespace {

// A console closed, a logoff or a shutdown ends the process once the handler returns: the
// handler waits this long for the program to stop cleanly (Windows allows about 5 s).
constexpr DWORD kCloseGraceMs = 4500;

std::atomic<QObject*> receiver{nullptr};
std::atomic<std::function<void(int)>*> callback{nullptr};
HANDLE stopped = nullptr; // set when the watch ends, so that a close may wait for it

BOOL WINAPI handle(DWORD event) {
  int number = SIGTERM;
  if (event == CTRL_C_EVENT) number = SIGINT;
  if (event == CTRL_BREAK_EVENT) number = SIGBREAK;
  QObject* target = receiver.load();
  if (target == nullptr) return FALSE;
  // The handler runs on a thread of its own: the request goes to the watch's event loop.
  QMetaObject::invokeMethod(
      target,
      [number] {
        if (auto* onSignal = callback.load()) (*onSignal)(number);
      },
      Qt::QueuedConnection);
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && stopped != nullptr)
    ::WaitForSingleObject(stopped, kCloseGraceMs);
  return TRUE;
}

} // namespace

struct StopSignals::Watch {
  std::function<void(int)> onSignal;
  QObject context;
};

StopSignals::StopSignals(std::function<void(int)> onSignal) : m_watch(std::make_unique<Watch>()) {
  m_watch->onSignal = std::move(onSignal);
  stopped = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  callback = &m_watch->onSignal;
  receiver = &m_watch->context;
  ::SetConsoleCtrlHandler(&handle, TRUE);
}

StopSignals::~StopSignals() {
  ::SetConsoleCtrlHandler(&handle, FALSE);
  receiver = nullptr;
  callback = nullptr;
  if (stopped != nullptr) ::SetEvent(stopped);
}

} // namespace sdcb
