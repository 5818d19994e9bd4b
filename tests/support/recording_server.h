#pragma once
// A tiny HTTP server on 127.0.0.1 for tests that must see exactly what a client sent: it records
// the head of every request (request line and header lines) and answers each with one canned
// reply. It runs on the test's own event loop.
#include <QByteArray>
#include <QList>
#include <QTcpServer>

class RecordingServer : public QObject {
  Q_OBJECT
public:
  // reply: the whole answer, status line, headers and body, sent as it is.
  explicit RecordingServer(QByteArray reply = {}, QObject* parent = nullptr);

  quint16 port() const { return m_server.serverPort(); }
  QString origin() const; // "http://127.0.0.1:PORT"
  void setReply(QByteArray reply) { m_reply = std::move(reply); }

  // The heads of the requests received so far; a connection's first bytes that are no HTTP
  // (a TLS greeting, say) are recorded as they came.
  const QList<QByteArray>& requests() const { return m_requests; }
  // The value of header name (any case) in request i, or a null array.
  QByteArray header(int i, const QByteArray& name) const;

private:
  void onConnection();

  QTcpServer m_server;
  QByteArray m_reply;
  QList<QByteArray> m_requests;
};
