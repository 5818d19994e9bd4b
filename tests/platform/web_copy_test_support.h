#pragma once
// Helpers for the downloader's tests: an event recorder, a scripted HTTP server for replies the
// simulator does not give, and where its files land.
#include "platform/web_copy.h"
#include "support/files.h"
#include "support/wait.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QEvent>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace sdcb::webcopytest {

// Every temp file left anywhere below root.
inline QStringList partFiles(const QString& root) {
  QStringList found;
  QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    if (file.endsWith(QStringLiteral(".part"))) found << file;
  }
  return found;
}

// The temp file a running download of target writes (".<name>.<random>.part" beside it), or an
// empty text.
inline QString tempFileOf(const QString& target) {
  const QFileInfo info(target);
  const QDir dir = info.absoluteDir();
  const QStringList found =
      dir.entryList({"." + info.fileName() + ".*.part"}, QDir::Files | QDir::Hidden);
  return found.size() == 1 ? dir.filePath(found[0]) : QString();
}

inline QList<QWidget*> visibleDialogs() {
  QList<QWidget*> found;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->objectName() == QStringLiteral("WebCopyDialog") && widget->isVisible())
      found << widget;
  return found;
}

// What the downloader reported, per copy: "file N", "cancel", "done".
class Recorder {
public:
  explicit Recorder(WebCopy& copy) {
    QObject::connect(&copy, &WebCopy::OnFileDone, &m_context, [this](int id, int idx) {
      events << QStringLiteral("%1 file %2").arg(id).arg(idx);
    });
    QObject::connect(&copy, &WebCopy::OnCopyCancel, &m_context,
                     [this](int id) { events << QStringLiteral("%1 cancel").arg(id); });
    QObject::connect(&copy, &WebCopy::OnCopyDone, &m_context,
                     [this](int id, const WebCopyResult& result) {
                       events << QStringLiteral("%1 done").arg(id);
                       m_results.insert(id, result);
                     });
  }

  QStringList eventsOf(int id) const {
    const QString prefix = QStringLiteral("%1 ").arg(id);
    QStringList mine;
    for (const QString& event : events)
      if (event.startsWith(prefix)) mine << event.mid(prefix.size());
    return mine;
  }
  bool waitDone(int id) {
    return waitFor([&] { return m_results.contains(id); });
  }
  WebCopyResult result(int id) const { return m_results.value(id); }

  QStringList events;

private:
  QObject m_context;
  QHash<int, WebCopyResult> m_results;
};

// The titles the downloader's dialogs had at the moment they were shown.
class ShowWatcher : public QObject {
public:
  ShowWatcher() { qApp->installEventFilter(this); }
  ~ShowWatcher() override { qApp->removeEventFilter(this); }
  QStringList titles;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->objectName() == QStringLiteral("WebCopyDialog"))
      titles << static_cast<QWidget*>(watched)->windowTitle();
    return false;
  }
};

// Answers every request on 127.0.0.1 with head and body, then closes the connection, or, with
// hold, keeps it open until release(). Given a list of whole answers, the n-th request gets the
// n-th, and the last one every request after.
class ScriptedServer : public QObject {
public:
  ScriptedServer(const QByteArray& head, const QByteArray& body, bool hold = false)
      : ScriptedServer(QList<QByteArray>{head + "\r\n\r\n" + body}, hold) {}
  explicit ScriptedServer(QList<QByteArray> answers, bool hold = false)
      : m_answers(std::move(answers)), m_hold(hold) {
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = m_server.nextPendingConnection())
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
    });
  }

  QString address(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
  }
  void release() {
    for (QTcpSocket* socket : m_held)
      if (socket) socket->disconnectFromHost();
    m_held.clear();
  }

  QList<QByteArray> requests;

private:
  void onData(QTcpSocket* socket) {
    QByteArray& pending = m_pending[socket];
    pending += socket->readAll();
    if (!pending.contains("\r\n\r\n")) return;
    requests << pending;
    m_pending.remove(socket);
    socket->write(m_answers.at(std::min(requests.size(), m_answers.size()) - 1));
    if (m_hold) {
      m_held << socket;
    } else {
      socket->disconnectFromHost();
    }
  }

  QTcpServer m_server;
  QList<QByteArray> m_answers;
  bool m_hold;
  QHash<QTcpSocket*, QByteArray> m_pending;
  QList<QPointer<QTcpSocket>> m_held;
};

// The value of a request header (names in any case), or empty.
inline QByteArray headerOf(const QByteArray& request, const QByteArray& name) {
  for (const QByteArray& line : request.split('\n')) {
    const int colon = line.indexOf(':');
    if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
      return line.mid(colon + 1).trimmed();
  }
  return {};
}

// "whole", or the Range header, of each request the simulator logged for path, in the order
// they were first asked. Each request once: after a connection is cut, Qt at times sends the
// request again by itself on a new connection and drops that answer unread.
inline QStringList requestsLogged(const QByteArray& accessLog, const QString& path) {
  static const QRegularExpression answer(
      QStringLiteral(" GET (\\S+) \\d{3}( \\(Range: (.*)\\))?$"));
  QStringList found;
  for (const QByteArray& line : accessLog.split('\n')) {
    const QRegularExpressionMatch m = answer.match(QString::fromUtf8(line));
    if (!m.hasMatch() || m.captured(1) != path) continue;
    const QString asked = m.captured(3).isEmpty() ? QStringLiteral("whole") : m.captured(3);
    if (!found.contains(asked)) found << asked;
  }
  return found;
}

// Makes folder the current folder for the object's life.
class CurrentFolder {
public:
  explicit CurrentFolder(const QString& folder) : m_previous(QDir::currentPath()) {
    QDir::setCurrent(folder);
  }
  ~CurrentFolder() { QDir::setCurrent(m_previous); }
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
  QString m_previous;
};

} // namespace sdcb::webcopytest
