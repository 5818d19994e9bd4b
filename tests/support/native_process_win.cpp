/*
 * Runs a program through videoserver-sim-relay over a localhost connection: start sends one
 * tab-separated command line, and pump turns the frames that come back into standard output,
 * standard error and the program's end. The wait methods loop on pump until their condition holds
 * or the deadline passes.
 */
#include "support/native_process.h"

#include <QDeadlineTimer>
#include <QHostAddress>

#include <cstdio>

void NativeProcess::start(const QString& program, const QStringList& args) {
  bool ok = false;
  const quint16 port = quint16(qEnvironmentVariableIntValue("SDCB_SIM_RELAY", &ok));
  if (!ok || port == 0) {
    m_error = "SDCB_SIM_RELAY is not set (the port of videoserver-sim-relay)";
    // Marked as a crashed end, so later waits return at once.
    m_ended = m_crashed = true;
    return;
  }
  m_socket.connectToHost(QHostAddress::LocalHost, port);
  if (!m_socket.waitForConnected(30000)) {
    m_error = "cannot reach the relay: " + m_socket.errorString();
    m_ended = m_crashed = true;
    return;
  }
  // For example, sim with --size 5000 goes out as sim, --size and 5000 joined by tabs.
  send((QStringList{program} + args).join('\t').toUtf8() + '\n');
}

bool NativeProcess::waitForStarted(int) {
  return m_error.isEmpty(); // the relay reports a failed start as the program's end
}

QByteArray NativeProcess::readLine() {
  const qsizetype end = m_out.indexOf('\n');
  const QByteArray line = end < 0 ? std::exchange(m_out, {}) : m_out.left(end + 1);
  m_out.remove(0, line.size());
  return line;
}

bool NativeProcess::waitForReadyRead(int msecs) {
  const qsizetype before = m_out.size();
  const QDeadlineTimer deadline(msecs);
  while (m_out.size() == before && !m_ended)
    if (!pump(int(deadline.remainingTime()))) break;
  return m_out.size() > before;
}

bool NativeProcess::waitForFinished(int msecs) {
  const QDeadlineTimer deadline(msecs);
  while (!m_ended)
    if (!pump(int(deadline.remainingTime()))) return false;
  return true;
}

void NativeProcess::send(const QByteArray& line) {
  if (m_socket.state() != QAbstractSocket::ConnectedState) return;
  m_socket.write(line);
  m_socket.waitForBytesWritten(30000);
}

bool NativeProcess::pump(int msecs) {
  if (m_ended) return false;
  // Negative times become 0, so an expired deadline only polls; a timeout on a live connection is
  // not an end.
  if (m_socket.bytesAvailable() == 0 && !m_socket.waitForReadyRead(msecs < 0 ? 0 : msecs)) {
    if (m_socket.state() != QAbstractSocket::ConnectedState) {
      m_ended = m_crashed = true;
      m_error = "the relay closed the connection";
    }
    return false;
  }
  m_input += m_socket.readAll();
  for (;;) {
    const qsizetype end = m_input.indexOf('\n');
    if (end < 0) return true;
    const QList<QByteArray> head = m_input.left(end).split(' ');
    // The end frame, for example "X 3 0", gives exit code 3 without a crash; anything after it is
    // dropped.
    if (head.value(0) == "X") {
      m_exitCode = head.value(1).toInt();
      m_crashed = head.value(2) == "1";
      m_ended = true;
      m_input.clear();
      return true;
    }
    const qsizetype size = head.value(1).toLongLong();
    // A frame whose bytes have not all come stays in m_input for the next read; for example "O 5"
    // needs five bytes after its line feed.
    if (m_input.size() < end + 1 + size) return true;
    const QByteArray bytes = m_input.mid(end + 1, size);
    m_input.remove(0, end + 1 + size);
    if (head.value(0) == "O") {
      m_out += bytes;
    } else {
      m_err += bytes;
      if (m_forwardErrors) std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    }
  }
}
