// Opening a file with the desktop's default application: the applications are small shell
// scripts, made the defaults through a desktop file and a mimeapps.list in a private XDG setup.
#include "platform/shell_open.h"
#include "support/files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <optional>
#include <ostream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <glib.h>

extern char** environ;

namespace sdcb {
void PrintTo(ChildWait how, std::ostream* out) {
  *out << (how == ChildWait::Notified ? "notified" : "polling");
}
} // namespace sdcb

namespace {

// Each program records what it was given in opened.log beside the file.
const QByteArray kRecorder = R"(#!/bin/sh
# Runs until the test creates "release" beside the file (at most a minute).
dir=$(dirname "$1")
printf 'start %s\n' "$1" >> "$dir/opened.log"
n=0
while [ ! -e "$dir/release" ] && [ "$n" -lt 1200 ]; do sleep 0.05; n=$((n + 1)); done
printf 'end %s\n' "$1" >> "$dir/opened.log"
)";
const QByteArray kQuick = R"(#!/bin/sh
dir=$(dirname "$1")
printf 'start %s\nend %s\n' "$1" "$1" >> "$dir/opened.log"
)";
// Starts, but its interpreter does not exist.
const QByteArray kBroken = "#!/nonexistent/interpreter\n";

// The applications and defaults for the whole process: GIO reads the XDG folders once.
// AVI recordings: the recorder; JPG snapshots: the quick one; plain text: a program that does
// not exist; PNG pictures: a script that cannot run; nothing for unknown types.
class XdgSandbox : public testing::Environment {
public:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    const QDir root(m_dir.path());
    for (const char* sub : {"data/applications", "config", "system", "system-config", "bin"})
      ASSERT_TRUE(root.mkpath(sub));
    // Content types come from the system's MIME database, applications only from here.
    for (const QString& dir : systemDataDirs()) {
      if (QFile::exists(dir + "/mime/mime.cache")) {
        ASSERT_TRUE(QFile::link(dir + "/mime", root.filePath("system/mime")));
        break;
      }
    }
    ASSERT_TRUE(QFile::exists(root.filePath("system/mime/mime.cache")))
        << "no MIME database (package shared-mime-info)";

    addApp("recorder", kRecorder, "video/x-msvideo");
    addApp("quick", kQuick, "image/jpeg");
    addApp("broken", kBroken, "image/png");
    ASSERT_TRUE(writeFile(root.filePath("data/applications/missing.desktop"),
                          "[Desktop Entry]\nType=Application\nName=missing\n"
                          "Exec=/nonexistent/viewer %f\nMimeType=text/plain;\n"));
    ASSERT_TRUE(writeFile(root.filePath("config/mimeapps.list"),
                          "[Default Applications]\n"
                          "video/x-msvideo=recorder.desktop\n"
                          "image/jpeg=quick.desktop\n"
                          "image/png=broken.desktop\n"
                          "text/plain=missing.desktop\n"));

    qputenv("XDG_DATA_HOME", root.filePath("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", root.filePath("config").toUtf8());
    qputenv("XDG_DATA_DIRS", root.filePath("system").toUtf8());
    qputenv("XDG_CONFIG_DIRS", root.filePath("system-config").toUtf8());
    qunsetenv("XDG_CURRENT_DESKTOP");
    // GLib keeps the folders it saw first; nothing may have asked before this point.
    ASSERT_EQ(QString::fromUtf8(g_get_user_config_dir()), root.filePath("config"));
    ASSERT_EQ(QString::fromUtf8(g_get_user_data_dir()), root.filePath("data"));
  }

private:
  static QStringList systemDataDirs() {
    const QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    return dirs.isEmpty() ? QStringList{"/usr/local/share", "/usr/share"} : dirs.split(':');
  }

  void addApp(const QString& name, const QByteArray& script, const QByteArray& type) {
    const QString program = QDir(m_dir.path()).filePath("bin/" + name + ".sh");
    ASSERT_TRUE(writeFile(program, script));
    ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner |
                                                   QFile::ExeOwner | QFile::ExeGroup |
                                                   QFile::ExeOther));
    ASSERT_TRUE(writeFile(QDir(m_dir.path()).filePath("data/applications/" + name + ".desktop"),
                          "[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\nExec=\"" +
                              program.toUtf8() + "\" %f\nMimeType=" + type + ";\n"));
  }

  QTemporaryDir m_dir;
};

[[maybe_unused]] testing::Environment* const sandbox =
    testing::AddGlobalTestEnvironment(new XdgSandbox);

// Child processes of this one that have ended but were not reaped.
int zombieChildren() {
  int count = 0;
  const QString self = QString::number(::getpid());
  for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    const QByteArray stat = readFile("/proc/" + entry + "/stat");
    // "pid (name) state ppid ...": the name may hold spaces and parentheses.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() > 1 && fields[0] == "Z" && fields[1] == self.toUtf8()) ++count;
  }
  return count;
}

class ShellOpen : public testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
  QString makeFile(const QString& name) {
    const QString path = m_dir.filePath(name);
    EXPECT_TRUE(writeFile(path, "RIFF"));
    return path;
  }
  // Empty until a program has run.
  QByteArray log() const { return readFile(m_dir.filePath("opened.log"), {}); }
  void release() { writeFile(m_dir.filePath("release"), {}); }

  QTemporaryDir m_dir;
};

TEST_F(ShellOpen, returnsOnlyWhenTheProgramHasEndedWhileEventsKeepRunning) {
  const QString file = makeFile("clip 1.avi");
  // Events during the wait: as soon as the program runs, it is checked and released.
  int ticks = 0;
  std::optional<QByteArray> logAtRelease;
  QElapsedTimer sinceStartSeen;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    ++ticks;
    if (logAtRelease || !log().contains("start ")) return;
    sinceStartSeen.start();
    logAtRelease = log();
    release();
  });
  timer.start(10);
  const sdcb::ShellOpenResult result = sdcb::openFileAndWait(file);
  const qint64 runAtLeast = sinceStartSeen.isValid() ? sinceStartSeen.elapsed() : -1;
  timer.stop();

  EXPECT_EQ(result.error, QString());
  ASSERT_TRUE(logAtRelease) << "no event ran while the program was open";
  EXPECT_GT(ticks, 0);
  EXPECT_EQ(*logAtRelease, "start " + file.toUtf8() + "\n") << "the program ran, not ended";
  EXPECT_EQ(log(), "start " + file.toUtf8() + "\nend " + file.toUtf8() + "\n");
  EXPECT_GE(result.runMs, runAtLeast) << "it ran from before it was seen until after release";
  EXPECT_EQ(zombieChildren(), 0);
}

TEST_F(ShellOpen, handsTheProgramTheFullPathOfTheFile) {
  const QString names[] = {"Grandstream.jpg", "with space.jpg", "umlaut äöü.jpg",
                           "quote's $HOME; x.jpg", "percent %f 100%.jpg"};
  QByteArray expected;
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    const QString file = makeFile(name);
    const sdcb::ShellOpenResult result = sdcb::openFileAndWait(file);
    EXPECT_EQ(result.error, QString());
    expected += "start " + file.toUtf8() + "\nend " + file.toUtf8() + "\n";
    EXPECT_EQ(log(), expected);
  }
  EXPECT_EQ(zombieChildren(), 0);
}

TEST_F(ShellOpen, aProgramThatEndsAtOnceGivesAShortRunTime) {
  const sdcb::ShellOpenResult result = sdcb::openFileAndWait(makeFile("Grandstream.jpg"));
  EXPECT_EQ(result.error, QString());
  EXPECT_GE(result.runMs, 0);
  // Far below the minutes a viewer stays open; the script only starts and writes a line.
  EXPECT_LT(result.runMs, 10'000);
}

TEST_F(ShellOpen, explainsWhyNothingWasOpened) {
  const struct {
    const char* file;
    bool create;
    const char* errorHas;
  } cases[] = {
      {"unknown.zzqq", true, "no application is set to open application/octet-stream files"},
      {"notes.txt", true, "text/plain"}, // the application's program is missing
      {"gone.avi", false, "gone.avi"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const QString file = c.create ? makeFile(c.file) : m_dir.filePath(c.file);
    const sdcb::ShellOpenResult result = sdcb::openFileAndWait(file);
    EXPECT_TRUE(result.error.contains(c.errorHas)) << result.error.toStdString();
    EXPECT_EQ(result.runMs, 0);
  }
  EXPECT_TRUE(log().isEmpty());
}

TEST_F(ShellOpen, aProgramThatCannotRunEndsTheWait) {
  // Refused at the start or ended at once, depending on the launcher: either way it returns.
  sdcb::openFileAndWait(makeFile("picture.png"));
  EXPECT_TRUE(log().isEmpty());
  EXPECT_EQ(zombieChildren(), 0);
}

class WaitForChild : public testing::TestWithParam<sdcb::ChildWait> {};

TEST_P(WaitForChild, waitsWithEventsRunningAndReapsTheChild) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QByteArray release = dir.filePath("release").toUtf8();
  // Runs until released (at most half a minute, should the wait be broken).
  const QByteArray script =
      "n=0; while [ ! -e \"$0\" ] && [ $n -lt 1500 ]; do sleep 0.02; n=$((n + 1)); done; exit 3";
  const char* argv[] = {"/bin/sh", "-c", script.constData(), release.constData(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  bool released = false;
  QTimer::singleShot(0, [&] { released = writeFile(QString::fromUtf8(release), {}); });

  EXPECT_TRUE(sdcb::waitForChild(pid, GetParam()));
  EXPECT_TRUE(released);
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1) << "already reaped";
  EXPECT_EQ(errno, ECHILD);
}

INSTANTIATE_TEST_SUITE_P(Both, WaitForChild,
                         testing::Values(sdcb::ChildWait::Notified, sdcb::ChildWait::Polling),
                         [](const auto& info) {
                           return info.param == sdcb::ChildWait::Notified ? "notified" : "polling";
                         });

} // namespace
