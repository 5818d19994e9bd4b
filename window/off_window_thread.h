#pragma once
// Work that would hold the window up, on a thread of its own.
#include <QEventLoop>

#include <thread>

namespace sdcb {

// Runs work on a thread of its own while the window goes on painting and answering its timers
// and sockets. The user's input waits until the work is done, so that nothing the user does can
// change what the work reads meanwhile.
template <class Work> auto offWindowThread(Work work) -> decltype(work()) {
  decltype(work()) result;
  QEventLoop wait;
  std::thread worker([&] {
    result = work();
    QMetaObject::invokeMethod(&wait, &QEventLoop::quit, Qt::QueuedConnection);
  });
  wait.exec(QEventLoop::ExcludeUserInputEvents);
  worker.join();
  return result;
}

} // namespace sdcb
