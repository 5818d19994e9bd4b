// videoserver-sim-relay: lets tests built for Windows and run under Wine start the native
// simulator (and openssl, which makes its certificates) on this machine. Wine starts a Linux
// program without a process handle to wait for or end, so the tests ask this relay instead, over
// loopback.
//
// It prints its port and then serves, on 127.0.0.1 only, one process per connection. The test
// sends one line: the program's name and its arguments, separated by tabs (UTF-8); Windows
// paths (C:\..., Z:\...) are turned into this machine's paths through the Wine prefix's drive
// links. Then the test may send "T\n" (terminate) or "K\n" (kill); closing the connection ends
// the process. The relay sends the process's output as "O <n>\n" or "E <n>\n" and n bytes, and
// at its end "X <exit code> <1 when it crashed, else 0>\n".
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <csignal>
#include <cstdio>

#include <sys/prctl.h>

namespace {

// The programs a test may start; anything else is refused.
QString programFor(const QString& asked, const QString& simulator) {
  const QString name = QFileInfo(QString(asked).replace('\\', '/')).completeBaseName();
  if (name == "videoserver-sim") return simulator;
  if (name == "openssl") return "openssl";
  return {};
}

// "C:\users\x" to the folder Wine keeps drive C in, by the prefix's dosdevices link.
QString localPath(const QString& arg) {
  static const QRegularExpression drive("^([A-Za-z]):[\\\\/](.*)$");
  const QRegularExpressionMatch match = drive.match(arg);
  if (!match.hasMatch()) return arg;
  const QString prefix = qEnvironmentVariable("WINEPREFIX", QDir::homePath() + "/.wine");
  const QString root =
      QFileInfo(prefix + "/dosdevices/" + match.captured(1).toLower() + ":").canonicalFilePath();
  if (root.isEmpty()) return arg;
  return (root == "/" ? QString() : root) + "/" + match.captured(2).replace('\\', '/');
}

class Session : public QObject {
public:
  Session(QTcpSocket* socket, QString simulator)
      : QObject(socket), m_socket(socket), m_simulator(std::move(simulator)) {
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    connect(m_socket, &QTcpSocket::readyRead, this, &Session::read);
    connect(m_socket, &QTcpSocket::disconnected, this, &Session::end);
    connect(&m_process, &QProcess::readyReadStandardOutput, this,
            [this] { frame('O', m_process.readAllStandardOutput()); });
    connect(&m_process, &QProcess::readyReadStandardError, this,
            [this] { frame('E', m_process.readAllStandardError()); });
    connect(&m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
      frame('O', m_process.readAllStandardOutput());
      frame('E', m_process.readAllStandardError());
      m_socket->write(QByteArray("X ") + QByteArray::number(code) +
                      (status == QProcess::CrashExit ? " 1\n" : " 0\n"));
      m_socket->disconnectFromHost();
    });
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
      if (error != QProcess::FailedToStart) return;
      frame('E', m_process.errorString().toUtf8());
      m_socket->write("X 255 1\n");
      m_socket->disconnectFromHost();
    });
  }

private:
  void read() {
    m_input += m_socket->readAll();
    qsizetype end = 0;
    while ((end = m_input.indexOf('\n')) >= 0) {
      const QByteArray line = m_input.left(end);
      m_input.remove(0, end + 1);
      if (!m_started) {
        start(QString::fromUtf8(line).split('\t'));
      } else if (line == "T") {
        m_process.terminate();
      } else if (line == "K") {
        m_process.kill();
      }
    }
  }

  void start(QStringList words) {
    m_started = true;
    const QString program = programFor(words.value(0), m_simulator);
    if (program.isEmpty()) {
      frame('E', "not a program this relay starts: " + words.value(0).toUtf8());
      m_socket->write("X 255 1\n");
      m_socket->disconnectFromHost();
      return;
    }
    words.removeFirst();
    for (QString& word : words)
      word = localPath(word);
    m_process.start(program, words);
  }

  void frame(char kind, const QByteArray& bytes) {
    if (bytes.isEmpty() || m_socket->state() != QAbstractSocket::ConnectedState) return;
    m_socket->write(QByteArray(1, kind) + ' ' + QByteArray::number(bytes.size()) + '\n' + bytes);
  }

  void end() {
    if (m_process.state() != QProcess::NotRunning) {
      m_process.terminate();
      if (!m_process.waitForFinished(10'000)) m_process.kill();
      m_process.waitForFinished();
    }
    m_socket->deleteLater();
  }

  QTcpSocket* m_socket;
  QString m_simulator;
  QProcess m_process;
  QByteArray m_input;
  bool m_started = false;
};

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() != 3 || args[1] != "--sim") {
    std::fprintf(stderr, "usage: videoserver-sim-relay --sim PATH\n");
    return 2;
  }
  const QString simulator = QFileInfo(args[2]).absoluteFilePath();
  QTcpServer server;
  if (!server.listen(QHostAddress::LocalHost, 0)) {
    std::fprintf(stderr, "cannot listen: %s\n", qPrintable(server.errorString()));
    return 1;
  }
  QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
    while (QTcpSocket* socket = server.nextPendingConnection())
      new Session(socket, simulator);
  });
  std::printf("%u\n", unsigned(server.serverPort()));
  std::fflush(stdout);
  return app.exec();
}
