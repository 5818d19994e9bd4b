/*
 * Runs the simulator as a child process and learns its port from the first line it prints. start
 * builds the command line from the object's temporary folder (card folder and access log), the
 * generate count and the extra arguments, then blocks until a whole line can be read or the start
 * limit passes. stop and the destructor end the process, asking first and killing if needed.
 * accessLog and requestCount read the log the simulator writes into that folder, and user and
 * password read values back from the extra arguments.
 */
#include "support/sim_process.h"
#include "support/files.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

namespace {

// Generating a large card can take a while under the sanitizers.
constexpr int kStartTimeoutMs = 120'000;
// stop may wait this long twice, after terminate and again after kill, so about 20 seconds at
// most.
constexpr int kStopTimeoutMs = 10'000;

} // namespace

SimProcess::SimProcess(QStringList extraArgs, int generate)
    : m_extraArgs(std::move(extraArgs)), m_generate(generate) {
  // The access log goes to the test's own error output, where ctest shows it on a failure.
  m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  m_process.endWithTheTest();
}

SimProcess::~SimProcess() {
  stop();
}

bool SimProcess::start() {
  // SDCB_SIM, when set, wins over the path fixed at build time.
  const QString program = qEnvironmentVariable("SDCB_SIM", SDCB_SIM_BUILT);
  if (!m_dir.isValid()) {
    m_error = "no temporary folder: " + m_dir.errorString();
    return false;
  }
  QStringList args{"--card", cardDir(), "--access-log", m_dir.filePath("access.log")};
  if (m_generate > 0) args << "--generate" << QString::number(m_generate);
  args << m_extraArgs;
  m_process.start(program, args);
  if (!m_process.waitForStarted()) {
    m_error = "cannot start " + program + ": " + m_process.errorString();
    return false;
  }
  const QDeadlineTimer deadline(kStartTimeoutMs);
  // Waits for a complete line, not just any bytes. The loop gives up when the process has ended,
  // the limit has passed or a wait brought nothing, but the check inside still accepts a line that
  // arrived together with that end.
  while (!m_process.canReadLine()) {
    if (m_process.state() != QProcess::Running || deadline.hasExpired() ||
        !m_process.waitForReadyRead(int(deadline.remainingTime()))) {
      if (m_process.canReadLine()) break;
      m_error = "the simulator printed no port";
      return false;
    }
  }
  bool ok = false;
  // Only the first line is read; e.g. "8081\r\n" trims to "8081" and parses to 8081, while "0",
  // "70000" or text fail the check below.
  const uint port = m_process.readLine().trimmed().toUInt(&ok);
  if (!ok || port == 0 || port > 65535) {
    m_error = "the simulator's first line is no port";
    return false;
  }
  m_port = static_cast<quint16>(port);
  return true;
}

bool SimProcess::stop() {
  // When nothing runs, only how the earlier run ended is judged.
  if (m_process.state() == QProcess::NotRunning)
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
  m_process.terminate();
  if (!m_process.waitForFinished(kStopTimeoutMs)) {
    // After a kill the run counts as failed, whatever its exit code.
    m_process.kill();
    m_process.waitForFinished(kStopTimeoutMs);
    return false;
  }
  return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

QString SimProcess::baseAddress() const {
  return QString("127.0.0.1:%1").arg(m_port);
}

QString SimProcess::origin() const {
  return (m_extraArgs.contains("--tls-cert") ? "https://" : "http://") + baseAddress();
}

int SimProcess::requestCount(const QByteArray& target) const {
  // "ADDR METHOD TARGET" and then the status, or the line of a dropped request; the target
  // holds no space, so the status cannot be taken for a part of it.
  const QRegularExpression ending("^\\S+ \\S+ " +
                                  QRegularExpression::escape(QString::fromUtf8(target)) +
                                  " (\\d{3}( \\(Range: .*\\))?|closed without an answer)$");
  int count = 0;
  for (const QByteArray& line : accessLog().split('\n'))
    if (ending.match(QString::fromUtf8(line)).hasMatch()) ++count;
  return count;
}

QByteArray SimProcess::accessLog() const {
  return readFile(m_dir.filePath("access.log"), {}); // nothing logged yet
}

QString SimProcess::cardDir() const {
  return m_dir.filePath("card");
}

QString SimProcess::user() const {
  return argValue("--user", "admin");
}

QString SimProcess::password() const {
  return argValue("--password", "admin");
}

QString SimProcess::argValue(const QString& name, const QString& fallback) const {
  const qsizetype at = m_extraArgs.lastIndexOf(name);
  // The last occurrence counts, so a repeated --user takes its final value; a name with nothing
  // after it falls back.
  return at >= 0 && at + 1 < m_extraArgs.size() ? m_extraArgs[at + 1] : fallback;
}
