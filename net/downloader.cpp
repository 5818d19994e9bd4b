#include "net/downloader.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QThread>

#include <optional>

namespace sdcb {

namespace {

// Lives on the worker thread: the network access the transfers share, and the transfers
// themselves as its children, so that ending the worker ends them all in one place.
class CopyWorker : public QObject {
public:
  explicit CopyWorker(std::optional<QNetworkProxy> proxy) : m_proxy(std::move(proxy)) {}
  ~CopyWorker() override {
    // The transfers first: deleting the network access would end their replies under them.
    qDeleteAll(findChildren<CopyTransfer*>(Qt::FindDirectChildrenOnly));
    delete m_network;
  }

  // On the worker thread.
  void adopt(CopyTransfer* transfer) {
    if (!m_network) {
      m_network = new QNetworkAccessManager;
      if (m_proxy) m_network->setProxy(*m_proxy);
    }
    transfer->setParent(this);
    transfer->start(m_network);
  }

private:
  std::optional<QNetworkProxy> m_proxy;
  QNetworkAccessManager* m_network = nullptr;
};

} // namespace

Downloader::Downloader(QNetworkAccessManager* network, QObject* parent)
    : QObject(parent), m_network(network) {}

Downloader::~Downloader() {
  // The worker first: its transfers stop and remove their temp files, and nothing they sent is
  // still on its way when the copies go.
  if (!m_thread) return;
  QObject* worker = m_worker;
  QMetaObject::invokeMethod(
      worker, [worker] { delete worker; }, Qt::BlockingQueuedConnection);
  m_thread->quit();
  m_thread->wait();
  delete m_thread;
}

CopyRun* Downloader::copy(int copyId, QList<CopyItem> items, CopySettings settings,
                          QObject* parent) {
  return new CopyRun(
      copyId, std::move(items), std::move(settings),
      [this](CopyTransfer* transfer) { launch(transfer); }, parent);
}

void Downloader::launch(CopyTransfer* transfer) {
  if (!m_thread) {
    std::optional<QNetworkProxy> proxy;
    if (m_network) proxy = m_network->proxy();
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("Downloader"));
    m_worker = new CopyWorker(std::move(proxy));
    m_worker->moveToThread(m_thread);
    m_thread->start();
  }
  transfer->moveToThread(m_thread);
  auto* worker = static_cast<CopyWorker*>(m_worker);
  QMetaObject::invokeMethod(
      worker, [worker, transfer] { worker->adopt(transfer); }, Qt::QueuedConnection);
}

} // namespace sdcb
