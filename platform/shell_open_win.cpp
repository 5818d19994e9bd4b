#include "platform/shell_open.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <QWinEventNotifier>

#include <windows.h>

#include <shellapi.h>

namespace sdcb {
namespace {

constexpr int kPollMs = 50;

// The system's words for code; a "%1" in them stands for the file.
QString systemText(DWORD code, const QString& file) {
  wchar_t* text = nullptr;
  const DWORD size = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  QString message = size != 0 ? QString::fromWCharArray(text, int(size)).trimmed()
                              : QStringLiteral("error %1").arg(code);
  ::LocalFree(text);
  return message.replace(QStringLiteral("%1"), file);
}

// Waits, with the thread's events running, until the process behind handle has ended. False
// when the event loop was told to exit first.
bool waitForHandle(HANDLE process, ChildWait how) {
  if (::WaitForSingleObject(process, 0) == WAIT_OBJECT_0) return true;
  QEventLoop loop;
  bool ended = false;
  const auto check = [&] {
    if (::WaitForSingleObject(process, 0) != WAIT_OBJECT_0) return;
    ended = true;
    loop.quit();
  };
  QWinEventNotifier notifier(process);
  QTimer timer;
  if (how == ChildWait::Notified) {
    QObject::connect(&notifier, &QWinEventNotifier::activated, &loop, check);
  } else {
    notifier.setEnabled(false);
    timer.setInterval(kPollMs);
    QObject::connect(&timer, &QTimer::timeout, &loop, check);
    timer.start();
  }
  loop.exec();
  return ended;
}

} // namespace

bool waitForChild(qint64 pid, ChildWait how) {
  const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid));
  if (process == nullptr) return true; // gone already: nothing to wait for
  const bool ended = waitForHandle(process, how);
  ::CloseHandle(process);
  return ended;
}

ShellOpenResult openFileAndWait(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return {QStringLiteral("cannot find the file %1").arg(path)};
  const std::wstring file = QDir::toNativeSeparators(info.absoluteFilePath()).toStdWString();
  const std::wstring folder = QDir::toNativeSeparators(info.absolutePath()).toStdWString();

  // The file's registered program, as Explorer would start it; the process handle, where the
  // program gets one of its own, is ours to wait for.
  SHELLEXECUTEINFOW request{};
  request.cbSize = sizeof request;
  request.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  request.lpFile = file.c_str();
  request.lpDirectory = folder.c_str();
  request.nShow = SW_SHOWNORMAL;
  QElapsedTimer clock;
  clock.start();
  if (!::ShellExecuteExW(&request)) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_NO_ASSOCIATION)
      return {QStringLiteral("no application is set to open .%1 files").arg(info.suffix())};
    return {systemText(error, QDir::toNativeSeparators(info.absoluteFilePath()))};
  }

  ShellOpenResult result;
  // No handle: the file went to a program that was running already (or to a broker that
  // ended at once); there is nothing to wait for.
  if (request.hProcess == nullptr) return result;
  const bool ended = waitForHandle(request.hProcess, ChildWait::Notified);
  ::CloseHandle(request.hProcess);
  result.runMs = clock.elapsed();
  if (!ended) result.error = QStringLiteral("stopped waiting for the application to end");
  return result;
}

} // namespace sdcb
