/*
 * Answers each GET or HEAD request with one fixed reply and records its head, so tests can read
 * the headers a client sent; other bytes are recorded as they arrive, and their connection is
 * closed unanswered.
 */
#include "support/recording_server.h"

#include <QTcpSocket>

RecordingServer::RecordingServer(QByteArray reply, QObject* parent)
    : QObject(parent), m_reply(std::move(reply)) {
  connect(&m_server, &QTcpServer::newConnection, this, &RecordingServer::onConnection);
  // Port 0 lets the system choose a free port, which origin reports.
  m_server.listen(QHostAddress::LocalHost, 0);
}

QString RecordingServer::origin() const {
  return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

// Matches the name in any case and returns the first such line's trimmed value; a bad index or a
// missing header gives an empty array.
QByteArray RecordingServer::header(int i, const QByteArray& name) const {
  if (i < 0 || i >= m_requests.size()) return {};
  const QList<QByteArray> lines = m_requests[i].split('\n');
  for (const QByteArray& line : lines) {
    const int colon = line.indexOf(':');
    if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
      return line.mid(colon + 1).trimmed();
  }
  return {};
}

void RecordingServer::onConnection() {
  while (QTcpSocket* socket = m_server.nextPendingConnection()) {
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
      *buffer += socket->readAll();
      const bool http = buffer->startsWith("GET ") || buffer->startsWith("HEAD ");
      const qsizetype end = buffer->indexOf("\r\n\r\n");
      if (http && end < 0) return; // the head is not complete yet
      m_requests << (http ? buffer->left(end) : *buffer);
      buffer->clear();
      if (http) {
        socket->write(m_reply);
        socket->flush();
      }
      socket->disconnectFromHost();
    });
  }
}
