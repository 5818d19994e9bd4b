#pragma once
// The downloader: fetches a list of HTTP addresses into files, with a progress dialog, and
// reports each file, a cancel and the end of the copy. Each ThreadExecute starts a copy of its
// own that runs on the event loop; copies started while others run do not disturb them.
#include "platform/copy_dialog.h"
#include "platform/copy_job.h"
#include "platform/stall_timeout.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QNetworkAccessManager;

namespace sdcb {

class WebCopy : public QObject {
  Q_OBJECT
public:
  explicit WebCopy(QNetworkAccessManager* network, QObject* parent = nullptr);
  // Running copies stop without further events; their temp files are removed.
  ~WebCopy() override;

  QList<WebCopyItem> Items; // the queue the next ThreadExecute takes
  bool ShowDialog = true;
  QString ProxyUserID;
  QString ProxyPassword;
  QString Agent = QStringLiteral("WebCopy");
  WebCopyTexts Texts;
  // Not empty: a file whose name comes from its address must end in this (".avi", any case);
  // other items fail as an unsafe file name.
  QString RequiredExtension;
  // Files no name from an address may replace (the program's own); compared as resolved paths.
  QStringList ProtectedPaths;

  // A transfer that receives nothing for this long fails; 0 or less: never. Default:
  // kDefaultStallTimeoutMs.
  void setStallTimeoutMs(int ms) { m_stallTimeoutMs = ms; }
  int stallTimeoutMs() const { return m_stallTimeoutMs; }

  // Takes a copy of Items and the settings, starts the copy at the next turn of the event loop
  // and returns at once with the copy's id (1, 2, ...).
  int ThreadExecute();
  // Copies started and not yet reported done.
  int runningCopies() const { return static_cast<int>(m_running.size()); }
  // Stops a running copy as its dialog's Cancel button does; false when it is not running.
  bool cancelCopy(int copyId);

signals:
  void OnFileDone(int copyId, int idx);
  void OnCopyCancel(int copyId);
  void OnCopyDone(int copyId, const sdcb::WebCopyResult& result);

private:
  QNetworkAccessManager* m_network;
  int m_stallTimeoutMs = kDefaultStallTimeoutMs;
  int m_nextId = 1;
  QHash<int, CopyJob*> m_running;
};

} // namespace sdcb
