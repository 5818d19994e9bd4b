#pragma once
// The downloader: fetches a list of HTTP addresses into files, with a progress dialog, and
// reports each file, a cancel and the end of the copy. Each ThreadExecute starts a copy of its
// own; copies started while others run do not disturb them. Sockets are read and files written
// on a worker thread of the downloader's own, with its own network access (connections are kept
// alive between files and copies); the dialog, the progress it shows (at most 30 updates a
// second) and every event stay on the thread that made the downloader.
#include "net/downloader.h"
#include "net/stall_timeout.h"
#include "platform/copy_dialog.h"
#include "platform/copy_job.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>

namespace sdcb {

struct WebCopyItem {
  QString URL; // percent-encoded where the path holds bytes that must be; asked for as it is
  QString TargetDir;
  // Empty: the name the last segment of the address stands for. A name given here is the
  // caller's choice and may be one of the protected paths.
  QString TargetFilename;
  // The card entry as listed: what the folder's ledger knows the file by. Empty: none.
  std::string Entry = {};
};

class WebCopy : public QObject {
  Q_OBJECT
public:
  // network lends its proxy setting to the worker's own network access; it may be null.
  explicit WebCopy(HttpEngine* network, QObject* parent = nullptr);
  // Running copies stop without further events; their temp files are removed before it returns.
  ~WebCopy() override;

  QList<WebCopyItem> Items; // the queue the next ThreadExecute takes
  bool ShowDialog = true;
  QString ProxyUserID;
  QString ProxyPassword;
  QString Agent = CopySettings{}.agent;
  WebCopyTexts Texts;
  // Not empty: a file whose name comes from its address must end in this (".avi", any case);
  // other items fail as an unsafe file name.
  QString RequiredExtension;
  // Files no name from an address may replace (the program's own); compared as resolved paths.
  QStringList ProtectedPaths;
  // What is in the folder already (see decideAlreadyThere) is not fetched again and is reported
  // in WebCopyResult::alreadyThere, and no file there is replaced. Off: every file is fetched and
  // replaces the one there.
  bool SkipExisting = false;
  // Not empty (with SkipExisting): the server as "scheme://host:port"; the folder's ledger
  // decides what is there and records what is fetched.
  QString LedgerServer;
  // Names more than one entry of the listing has (lower case).
  QStringList SharedNames;
  // Files fetched at once, each on a connection of its own (1..4).
  int Connections = 1;
  // Bytes per second for a whole copy; 0: no cap.
  qint64 MaxRate = 0;
  // "sha256//...": an https server is accepted with a certificate of this key and no other.
  QString PinnedKey;

  // A transfer that receives nothing for this long fails; 0 or less: never. Default:
  // kDefaultStallTimeoutMs.
  void setStallTimeoutMs(int ms) { m_stallTimeoutMs = ms; }
  int stallTimeoutMs() const { return m_stallTimeoutMs; }
  // A transfer cut or stalled is tried again after each of these waits in turn, from where it
  // stopped when the server answers ranges, else from its start; then it fails. Error statuses
  // and refused names are never tried again. Default: 1 s, then 4 s.
  void setRetryDelaysMs(QList<int> delays) { m_retryDelaysMs = std::move(delays); }

  // Queues an engine's copy: Items from items; the login, the required extension, the protected
  // paths, SkipExisting, the ledger's server, the shared names, the connections, the rate and
  // the pinned key from settings. The dialog, the agent and the waits stay as they are.
  void setCopy(const QList<CopyItem>& items, const CopySettings& settings);
  // Takes a copy of Items and the settings, starts the copy at the next turn of the event loop
  // and returns at once with the copy's id (1, 2, ...).
  int ThreadExecute();
  // Copies started and not yet reported done.
  int runningCopies() const { return static_cast<int>(m_running.size()); }
  // Stops a running copy as its dialog's Cancel button does; false when it is not running.
  bool cancelCopy(int copyId);
  // In OnFileDone: how that item ended. Index -1 when the copy is not running.
  WebCopyItemEnd lastItemEnd(int copyId) const;

signals:
  void OnFileDone(int copyId, int idx);
  void OnCopyCancel(int copyId);
  void OnCopyDone(int copyId, const sdcb::WebCopyResult& result);

private:
  // Ended before the copies, so that nothing the transfers sent is still on its way.
  std::unique_ptr<Downloader> m_downloader;
  int m_stallTimeoutMs = kDefaultStallTimeoutMs;
  QList<int> m_retryDelaysMs = CopySettings{}.retryDelaysMs;
  int m_nextId = 1;
  QHash<int, CopyJob*> m_running;
};

} // namespace sdcb
