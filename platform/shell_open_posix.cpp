#include "platform/shell_open.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <functional>
#include <memory>
#include <vector>

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// GIO names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace sdcb {
namespace {

constexpr int kPollMs = 50;

struct GFreeDeleter {
  void operator()(void* p) const { g_free(p); }
};
struct GObjectDeleter {
  void operator()(void* p) const { g_object_unref(p); }
};
using GText = std::unique_ptr<char, GFreeDeleter>;
template <class T> using GRef = std::unique_ptr<T, GObjectDeleter>;

// A descriptor that becomes readable when the process ends; -1 where the kernel has none.
int openProcessDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

// Watches one child process from the event loop and reaps it when it ends.
class ChildReaper : public QObject {
public:
  ChildReaper(pid_t pid, ChildWait how) : m_pid(pid) {
    if (how == ChildWait::Notified) m_fd = openProcessDescriptor(pid);
    if (m_fd >= 0) {
      m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
      connect(m_notifier, &QSocketNotifier::activated, this, &ChildReaper::check);
    } else {
      m_timer = new QTimer(this);
      m_timer->setInterval(kPollMs);
      connect(m_timer, &QTimer::timeout, this, &ChildReaper::check);
      m_timer->start();
    }
  }
  ChildReaper(const ChildReaper&) = delete;
  ChildReaper& operator=(const ChildReaper&) = delete;
  ~ChildReaper() override {
    delete m_notifier; // before its descriptor goes
    if (m_fd >= 0) ::close(m_fd);
  }

  bool ended() const { return m_ended; }
  // Called once, from the event loop, when the child has ended and been reaped.
  std::function<void()> onEnded;

  void check() {
    if (m_ended) return;
    int status = 0;
    pid_t got = 0;
    do {
      got = ::waitpid(m_pid, &status, WNOHANG);
    } while (got < 0 && errno == EINTR);
    // ECHILD: not (or no longer) our child; there is nothing left to wait for.
    if (got == 0 || (got < 0 && errno != ECHILD)) return;
    m_ended = true;
    if (m_notifier) m_notifier->setEnabled(false);
    if (m_timer) m_timer->stop();
    if (onEnded) onEnded();
  }

private:
  pid_t m_pid;
  int m_fd = -1;
  QSocketNotifier* m_notifier = nullptr;
  QTimer* m_timer = nullptr;
  bool m_ended = false;
};

void rememberPid(GDesktopAppInfo*, GPid pid, gpointer pids) {
  static_cast<std::vector<GPid>*>(pids)->push_back(pid);
}

} // namespace

bool waitForChild(qint64 pid, ChildWait how) {
  auto* reaper = new ChildReaper(static_cast<pid_t>(pid), how);
  reaper->check();
  if (!reaper->ended()) {
    QEventLoop loop;
    reaper->onEnded = [&loop] { loop.quit(); };
    loop.exec();
    reaper->onEnded = nullptr;
  }
  if (reaper->ended()) {
    delete reaper;
    return true;
  }
  // The loop was told to exit; keep watching so that no zombie stays behind.
  reaper->onEnded = [reaper] { reaper->deleteLater(); };
  return false;
}

ShellOpenResult openFileAndWait(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return {QStringLiteral("cannot find the file %1").arg(path)};
  const QByteArray name = QFile::encodeName(info.absoluteFilePath());

  // By name, as the desktop associates files with programs; the contents do not count.
  gboolean uncertain = FALSE;
  const GText type(g_content_type_guess(name.constData(), nullptr, 0, &uncertain));
  const GRef<GAppInfo> app(g_app_info_get_default_for_type(type.get(), FALSE));
  if (!app) {
    return {QStringLiteral("no application is set to open %1 files")
                .arg(QString::fromUtf8(type.get()))};
  }

  const GRef<GFile> file(g_file_new_for_path(name.constData()));
  const GText uri(g_file_get_uri(file.get()));
  GList uris{uri.get(), nullptr, nullptr};
  std::vector<GPid> pids;
  GError* error = nullptr;
  QElapsedTimer clock;
  clock.start();
  gboolean launched = FALSE;
  if (G_IS_DESKTOP_APP_INFO(app.get())) {
    // Not reaped by GLib, so that the process stays ours to wait for.
    const auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD);
    launched = g_desktop_app_info_launch_uris_as_manager(G_DESKTOP_APP_INFO(app.get()), &uris,
                                                         nullptr, flags, nullptr, nullptr,
                                                         &rememberPid, &pids, &error);
  } else {
    launched = g_app_info_launch_uris(app.get(), &uris, nullptr, &error);
  }
  if (!launched) {
    const QString why = error ? QString::fromUtf8(error->message)
                              : QStringLiteral("the application could not be started");
    g_clear_error(&error);
    return {why};
  }

  ShellOpenResult result;
  bool interrupted = false;
  for (const GPid pid : pids)
    interrupted = !waitForChild(pid) || interrupted;
  if (!pids.empty()) result.runMs = clock.elapsed();
  if (interrupted) result.error = QStringLiteral("stopped waiting for the application to end");
  return result;
}

} // namespace sdcb
