#pragma once
// A program of the build machine that a test starts: the simulator, openssl. Under Windows
// (Wine) the tests reach them through videoserver-sim-relay, whose port comes from the
// environment variable SDCB_SIM_RELAY (which Wine passes on as it is); elsewhere this is
// a QProcess.
#include <QProcess>

#ifdef _WIN32
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTcpSocket>

#include <utility>

// The part of QProcess's interface the tests use, carried over the relay's connection.
class NativeProcess {
public:
  void setProcessChannelMode(QProcess::ProcessChannelMode mode) {
    m_forwardErrors = mode == QProcess::ForwardedErrorChannel;
  }
  void endWithTheTest() {} // the relay ends what it started when the test's connection goes
  void start(const QString& program, const QStringList& args);
  bool waitForStarted(int msecs = 30000);
  bool canReadLine() const { return m_out.contains('\n'); }
  QByteArray readLine();
  bool waitForReadyRead(int msecs = 30000);
  QProcess::ProcessState state() const {
    return m_ended ? QProcess::NotRunning : QProcess::Running;
  }
  void terminate() { send("T\n"); }
  void kill() { send("K\n"); }
  bool waitForFinished(int msecs = 30000);
  QProcess::ExitStatus exitStatus() const {
    return m_crashed ? QProcess::CrashExit : QProcess::NormalExit;
  }
  int exitCode() const { return m_exitCode; }
  QByteArray readAllStandardOutput() { return std::exchange(m_out, {}); }
  QByteArray readAllStandardError() { return std::exchange(m_err, {}); }
  QString errorString() const { return m_error; }

private:
  void send(const QByteArray& line);
  // Reads what has come and takes whole frames from it; false when nothing came within msecs.
  bool pump(int msecs);

  QTcpSocket m_socket;
  QByteArray m_input;
  QByteArray m_out;
  QByteArray m_err;
  QString m_error;
  bool m_forwardErrors = false;
  bool m_ended = false;
  bool m_crashed = false;
  int m_exitCode = 0;
};
#else
class NativeProcess : public QProcess {
public:
  // Should the test die without cleaning up, the process goes with it.
  void endWithTheTest();
};
#endif
