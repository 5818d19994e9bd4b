#include "platform/web_copy.h"

#include <QNetworkAccessManager>
#include <QTimer>

namespace sdcb {

WebCopy::WebCopy(QNetworkAccessManager* network, QObject* parent)
    : QObject(parent), m_network(network) {
  qRegisterMetaType<sdcb::WebCopyResult>();
}

WebCopy::~WebCopy() {
  // Before the members go, so that the jobs stop without reporting to a half-destroyed object.
  const auto jobs = m_running.values();
  m_running.clear();
  qDeleteAll(jobs);
}

int WebCopy::ThreadExecute() {
  const int id = m_nextId++;
  CopySettings settings;
  settings.userId = ProxyUserID;
  settings.password = ProxyPassword;
  settings.agent = Agent;
  settings.texts = Texts;
  settings.showDialog = ShowDialog;
  settings.stallTimeoutMs = m_stallTimeoutMs;
  settings.requiredExtension = RequiredExtension;
  settings.protectedPaths = ProtectedPaths;
  auto* job = new CopyJob(id, Items, std::move(settings), m_network, this);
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

} // namespace sdcb
