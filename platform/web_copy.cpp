/*
 * Runs downloads through a Downloader and tracks each one as a CopyJob keyed by its copy id.
 * setCopy fills the public fields from an engine's items and settings. ThreadExecute snapshots
 * those fields into a CopySettings and an item list, hands them to the downloader, and re-emits
 * the job's signals tagged with the id. A finished job leaves m_running and is deleted later. The
 * destructor resets the downloader before deleting any jobs still running.
 */
#include "platform/web_copy.h"

#include <QTimer>

namespace sdcb {

WebCopy::WebCopy(HttpEngine* network, QObject* parent)
    : QObject(parent), m_downloader(std::make_unique<Downloader>(network)) {
  qRegisterMetaType<sdcb::WebCopyResult>();
}

WebCopy::~WebCopy() {
  // The worker first: its transfers stop and remove their temp files.
  m_downloader.reset();
  // The jobs are taken out of the map before they are deleted, so no lookup by id can reach a job
  // that is being destroyed.
  const auto jobs = m_running.values();
  m_running.clear();
  qDeleteAll(jobs);
}

void WebCopy::setCopy(const QList<CopyItem>& items, const CopySettings& settings) {
  Items.clear();
  for (const CopyItem& item : items)
    Items.append({item.url, item.folder, item.fileName, item.entry});
  ProxyUserID = settings.userId;
  ProxyPassword = settings.password;
  RequiredExtension = settings.requiredExtension;
  ProtectedPaths = settings.protectedPaths;
  SkipExisting = settings.skipExisting;
  LedgerServer = settings.ledgerServer;
  SharedNames = settings.sharedNames;
  Connections = settings.connections;
  MaxRate = settings.maxBytesPerSecond;
  PinnedKey = settings.pinnedKey;
}

int WebCopy::ThreadExecute() {
  // Ids start at 1 and the counter never goes back, so an id is not reused while this object
  // lives.
  const int id = m_nextId++;
  CopySettings settings;
  settings.userId = ProxyUserID;
  settings.password = ProxyPassword;
  settings.agent = Agent;
  settings.reportProgress = ShowDialog;
  settings.stallTimeoutMs = m_stallTimeoutMs;
  settings.retryDelaysMs = m_retryDelaysMs;
  settings.requiredExtension = RequiredExtension;
  settings.protectedPaths = ProtectedPaths;
  settings.skipExisting = SkipExisting;
  settings.ledgerServer = LedgerServer;
  settings.sharedNames = SharedNames;
  settings.connections = Connections;
  settings.maxBytesPerSecond = MaxRate;
  settings.pinnedKey = PinnedKey;
  QList<CopyItem> items;
  for (const WebCopyItem& item : Items)
    items.append({item.URL, item.TargetDir, item.TargetFilename, item.Entry});
  auto* job = new CopyJob(m_downloader->copy(id, std::move(items), std::move(settings)), Texts,
                          ShowDialog, this);
  m_running.insert(id, job);
  connect(job, &CopyJob::fileDone, this, [this, id](int idx) { emit OnFileDone(id, idx); });
  connect(job, &CopyJob::cancelled, this, [this, id] { emit OnCopyCancel(id); });
  // Removing the entry before emitting means OnCopyDone handlers already see runningCopies reduced
  // and lastItemEnd returning its empty value. deleteLater keeps the job alive until its own done
  // emission has returned.
  connect(job, &CopyJob::done, this, [this, id, job](const WebCopyResult& result) {
    m_running.remove(id);
    job->deleteLater();
    emit OnCopyDone(id, result);
  });
  // A zero-delay start lets the caller connect to the signals for the returned id before any of
  // them can fire.
  QTimer::singleShot(0, job, &CopyJob::start);
  return id;
}

bool WebCopy::cancelCopy(int copyId) {
  CopyJob* job = m_running.value(copyId);
  // An unknown or finished id finds null in the map and yields false without touching any job.
  return job && job->cancel();
}

WebCopyItemEnd WebCopy::lastItemEnd(int copyId) const {
  const CopyJob* job = m_running.value(copyId);
  return job ? job->lastItemEnd() : WebCopyItemEnd{};
}

} // namespace sdcb
