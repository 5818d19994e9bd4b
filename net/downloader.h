#pragma once
// The downloader's engine: copies whose transfers read sockets and write files on a worker
// thread of the downloader's own, with its own network access (connections are kept alive
// between files and copies); each copy's events arrive on the thread that made it.
#include "net/copy_run.h"

#include <QObject>

class QNetworkAccessManager;
class QThread;

namespace sdcb {

class Downloader : public QObject {
  Q_OBJECT
public:
  // network lends its proxy setting to the worker's own network access; it may be null.
  explicit Downloader(QNetworkAccessManager* network, QObject* parent = nullptr);
  // Running transfers stop without further reports; their temp files are removed before it
  // returns.
  ~Downloader() override;

  // A copy of items whose transfer, once started, runs on the worker thread. The copy belongs
  // to parent; it must not outlive the downloader.
  CopyRun* copy(int copyId, QList<CopyItem> items, CopySettings settings,
                QObject* parent = nullptr);

private:
  void launch(CopyTransfer* transfer);

  QNetworkAccessManager* m_network;
  // Made with the first copy and ended with the downloader; m_worker lives on it.
  QThread* m_thread = nullptr;
  QObject* m_worker = nullptr;
};

} // namespace sdcb
