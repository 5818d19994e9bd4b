#pragma once
// The downloader: copies whose transfers read sockets and write files on the engine's thread
// (connections are kept alive between files and copies); each copy's events arrive on the
// thread that made it.
#include "net/copy_run.h"
#include "net/http_engine.h"

#include <QList>
#include <QObject>
#include <QPointer>

namespace sdcb {

class Downloader : public QObject {
  Q_OBJECT
public:
  // engine carries every transfer; it must outlive the downloader. It may be null: every item
  // then fails.
  explicit Downloader(HttpEngine* engine, QObject* parent = nullptr);
  // Running copies stop without further reports; their temp files are removed before it
  // returns.
  ~Downloader() override;

  // A copy of items whose transfer, once started, runs on the engine's thread. The copy belongs
  // to parent.
  CopyRun* copy(int copyId, QList<CopyItem> items, CopySettings settings,
                QObject* parent = nullptr);

private:
  HttpEngine* m_engine;
  QList<QPointer<CopyRun>> m_copies;
};

} // namespace sdcb
