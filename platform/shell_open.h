#pragma once
// Opening a file with the desktop's default application for its type, and waiting for that
// program to end while the window's events keep running.
#include <QString>
#include <QtGlobal>

namespace sdcb {

struct ShellOpenResult {
  // Empty: the program ran and has ended (or was handed the file without a process of ours to
  // wait for, see runMs). Otherwise why nothing was opened, for the user.
  QString error;
  // How long the started process ran, in milliseconds. 0 when no process was started that we
  // could wait for (an application started through D-Bus activation): the call returns at once.
  qint64 runMs = 0;
};

// Opens path with the default application for its type, judged by the file's name as the
// desktop's file associations are, and returns once the started process has ended. Meanwhile
// the calling thread's event loop runs: other handlers may run, and may call this again.
ShellOpenResult openFileAndWait(const QString& path);

enum class ChildWait {
  Notified, // a process descriptor watched by the event loop; polling where there is none
  Polling,  // looks every 50 ms
};

// Waits, with the thread's events running, until the child process pid has ended, and reaps
// it. False when the event loop was told to exit first (the application is quitting); the
// child is then reaped later, when it ends, as long as events still run.
bool waitForChild(qint64 pid, ChildWait how = ChildWait::Notified);

} // namespace sdcb
