#include "platform/web_copy.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QThread>
#include <QTimer>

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

WebCopy::WebCopy(QNetworkAccessManager* network, QObject* parent)
    : QObject(parent), m_network(network) {
  qRegisterMetaType<sdcb::WebCopyResult>();
}

WebCopy::~WebCopy() {
  // The worker first: its transfers stop and remove their temp files, and nothing they sent is
  // still on its way when the copies go.
  if (m_thread) {
    QObject* worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker] { delete worker; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
  }
  const auto jobs = m_running.values();
  m_running.clear();
  qDeleteAll(jobs);
}

void WebCopy::launch(CopyTransfer* transfer) {
  if (!m_thread) {
    std::optional<QNetworkProxy> proxy;
    if (m_network) proxy = m_network->proxy();
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("WebCopy"));
    m_worker = new CopyWorker(std::move(proxy));
    m_worker->moveToThread(m_thread);
    m_thread->start();
  }
  transfer->moveToThread(m_thread);
  auto* worker = static_cast<CopyWorker*>(m_worker);
  QMetaObject::invokeMethod(
      worker, [worker, transfer] { worker->adopt(transfer); }, Qt::QueuedConnection);
}

int WebCopy::ThreadExecute() {
  const int id = m_nextId++;
  CopySettings settings;
  settings.userId = ProxyUserID;
  settings.password = ProxyPassword;
  settings.agent = Agent;
  settings.showDialog = ShowDialog;
  settings.stallTimeoutMs = m_stallTimeoutMs;
  settings.retryDelaysMs = m_retryDelaysMs;
  settings.requiredExtension = RequiredExtension;
  settings.protectedPaths = ProtectedPaths;
  settings.skipExisting = SkipExisting;
  auto* job = new CopyJob(
      id, Items, std::move(settings), Texts, [this](CopyTransfer* transfer) { launch(transfer); },
      this);
  m_running.insert(id, job);
  connect(job, &CopyJob::fileDone, this, [this, id](int idx) { emit OnFileDone(id, idx); });
  connect(job, &CopyJob::cancelled, this, [this, id] { emit OnCopyCancel(id); });
  connect(job, &CopyJob::done, this, [this, id, job](const WebCopyResult& result) {
    m_running.remove(id);
    job->deleteLater();
    emit OnCopyDone(id, result);
  });
  QTimer::singleShot(0, job, &CopyJob::start);
  return id;
}

bool WebCopy::cancelCopy(int copyId) {
  CopyJob* job = m_running.value(copyId);
  return job && job->cancel();
}

WebCopyItemEnd WebCopy::lastItemEnd(int copyId) const {
  const CopyJob* job = m_running.value(copyId);
  return job ? job->lastItemEnd() : WebCopyItemEnd{};
}

} // namespace sdcb
