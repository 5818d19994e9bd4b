#include "platform/copy_job.h"

#include "transfer/name_encoding.h"

#include <QAuthenticator>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <algorithm>

namespace sdcb {

namespace {

// What the network layer may hold for us between two reads: the memory bound of a transfer.
constexpr qint64 kReadBufferSize = 1 << 20;
// Our own block: data is gathered so that the file sees few, large writes.
constexpr std::size_t kBlockSize = 1 << 20;
constexpr std::size_t kFlushAt = 512 * 1024;
// At most 30 dialog updates a second.
constexpr qint64 kRefreshMs = 34;
constexpr int kTickMs = 250;

bool sendsCredentials(const QString& address, const CopySettings& settings) {
  return (address.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) ||
          address.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive)) &&
         !settings.userId.isEmpty() && !settings.password.isEmpty();
}

QNetworkRequest makeRequest(QUrl url, const QString& address, const CopySettings& settings) {
  // Credentials go only where the rule says, in the header below; never from the address.
  url.setUserInfo(QString());
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::UserAgentHeader, settings.agent);
  // The bytes as the server stores them: Qt would otherwise unpack a compressed body, and the
  // announced length would no longer match.
  request.setRawHeader("Accept-Encoding", "identity");
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  // A redirect is a status of 300 or more like any other: the item fails.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::ManualRedirectPolicy);
  // No credentials cached from other requests (the page fetcher's, say) may slip in.
  request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
  if (sendsCredentials(address, settings)) {
    const QByteArray pair = (settings.userId + QLatin1Char(':') + settings.password).toUtf8();
    request.setRawHeader("Authorization", "Basic " + pair.toBase64());
  }
  return request;
}

// The folder as the file system resolves it (links, "." and ".." undone), so that two spellings
// of one folder compare equal; as written, made absolute, when it does not exist.
QString resolvedFolder(const QString& folder) {
  const QFileInfo info(folder);
  const QString canonical = info.canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

const QString kUnsafeName = QStringLiteral("unsafe file name");

QString httpReason(const QNetworkReply& reply, int status) {
  QString phrase = reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
  if (phrase.isEmpty() && status == 401) phrase = QStringLiteral("Unauthorized");
  return phrase.isEmpty() ? QStringLiteral("HTTP %1").arg(status)
                          : QStringLiteral("HTTP %1 %2").arg(status).arg(phrase);
}

} // namespace

CopyJob::CopyJob(int copyId, QList<WebCopyItem> items, CopySettings settings,
                 QNetworkAccessManager* network, QObject* parent)
    : QObject(parent), m_copyId(copyId), m_items(std::move(items)), m_settings(std::move(settings)),
      m_network(network) {
  m_result.copyId = m_copyId;
  m_result.total = static_cast<int>(m_items.size());
  for (const QString& path : m_settings.protectedPaths) {
    const QFileInfo file(path);
    m_protected.append({resolvedFolder(file.absolutePath()), file.fileName()});
  }
  // The tick looks for a stall and brings the dialog up to date when data has gone quiet.
  const int stall = m_settings.stallTimeoutMs;
  int tick = stall > 0 ? std::clamp(stall / 4, 10, kTickMs) : kTickMs;
  if (m_settings.showDialog) tick = std::min<int>(tick, kRefreshMs);
  m_tick.setInterval(tick);
  connect(&m_tick, &QTimer::timeout, this, &CopyJob::onTick);
  if (m_network) {
    connect(m_network, &QNetworkAccessManager::authenticationRequired, this,
            &CopyJob::onLoginAsked);
  }
}

CopyJob::~CopyJob() {
  detachReply();
  m_part.discard();
  if (m_dialog) {
    m_dialog->closeForGood();
    m_dialog->deleteLater();
  }
}

void CopyJob::start() {
  if (m_state != State::Waiting) return;
  m_state = State::Running;
  if (m_settings.showDialog) {
    m_dialog = new CopyDialog(m_settings.texts);
    connect(m_dialog, &CopyDialog::cancelRequested, this, &CopyJob::cancel);
    m_dialog->showCentred();
  }
  m_tick.start();
  startItem();
}

bool CopyJob::cancel() {
  if (m_state != State::Running && m_state != State::Waiting) return false;
  m_state = State::Cancelling;
  detachReply();
  m_part.discard();
  m_buffered = 0;
  m_result.cancelled = true;
  if (m_dialog) m_dialog->setCancelling();
  const QPointer<CopyJob> alive(this);
  emit cancelled();
  if (alive) finish();
  return true;
}

void CopyJob::startItem() {
  if (m_state != State::Running) return;
  if (m_index >= m_items.size()) {
    finish();
    return;
  }
  const WebCopyItem& item = m_items.at(m_index);
  const std::string address = item.URL.toStdString();
  const QString shownName = QString::fromStdString(printableName(nameInAddress(address)));
  m_accepted = false;
  m_expected = -1;
  m_received = 0;
  m_buffered = 0;
  m_itemClock.start();
  m_sinceData.start();
  m_shownNumber = m_index + 1;
  m_shownName = shownName;
  m_itemShown = false;
  refreshDialog();

  // The server chooses the names: only card files go into the folder, and never over one of the
  // program's own files.
  const TargetName target = targetName(address, item.TargetFilename.toStdString(),
                                       m_settings.requiredExtension.toStdString());
  m_fileName = target.error.empty() ? QString::fromStdString(target.name) : shownName;
  if (!target.error.empty() ||
      (item.TargetFilename.isEmpty() && isProtected(currentTargetPath()))) {
    failItem(kUnsafeName);
    return;
  }
  // Already escaped where needed: Qt sends these bytes as they are.
  const QUrl url = QUrl::fromEncoded(item.URL.toUtf8());
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() ||
      (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
    failItem(QStringLiteral("cannot open the address \"%1\"").arg(item.URL));
    return;
  }
  if (!m_network) {
    failItem(QStringLiteral("no network access"));
    return;
  }
  m_reply = m_network->get(makeRequest(url, item.URL, m_settings));
  m_reply->setReadBufferSize(kReadBufferSize);
  connect(m_reply, &QNetworkReply::metaDataChanged, this, &CopyJob::onHeaders);
  connect(m_reply, &QNetworkReply::readyRead, this, &CopyJob::onReadyRead);
  connect(m_reply, &QNetworkReply::finished, this, &CopyJob::onFinished);
}

void CopyJob::onHeaders() {
  if (m_accepted || !m_reply) return;
  const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid()) return;
  m_sinceData.restart();
  if (status.toInt() >= 300) {
    failItem(httpReason(*m_reply, status.toInt()));
    return;
  }
  const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
  m_expected = length.isValid() ? length.toLongLong() : -1;
  // Resolved once, so that the temp and the final file lie in the same folder.
  const QFileInfo target(currentTargetPath());
  m_folder = target.absolutePath();
  const QString why = m_part.open(target.absoluteFilePath());
  if (!why.isEmpty()) {
    failItem(why);
    return;
  }
  if (m_buffer.empty()) m_buffer.resize(kBlockSize);
  m_accepted = true;
  refreshDialog();
}

void CopyJob::onReadyRead() {
  if (!m_reply) return;
  if (!m_accepted) {
    onHeaders();
    if (!m_accepted) return;
  }
  m_sinceData.restart();
  for (;;) {
    const qint64 available = m_reply->bytesAvailable();
    if (available <= 0) break;
    const auto room = static_cast<qint64>(m_buffer.size() - m_buffered);
    const qint64 got = m_reply->read(m_buffer.data() + m_buffered, std::min(available, room));
    if (got <= 0) break;
    m_buffered += static_cast<std::size_t>(got);
    m_received += static_cast<quint64>(got);
    if (m_expected >= 0 && m_received > static_cast<quint64>(m_expected)) {
      failItem(QStringLiteral("more data than the announced %1 bytes").arg(m_expected));
      return;
    }
    if (m_buffered >= kFlushAt && !flush()) return;
  }
  refreshDialog();
}

void CopyJob::onFinished() {
  if (!m_reply) return;
  if (!m_accepted) onHeaders();
  if (m_accepted) onReadyRead(); // whatever is still in hand
  if (!m_reply) return;          // the item has already failed
  if (!m_accepted) {
    failItem(QStringLiteral("no connection: %1").arg(m_reply->errorString()));
    return;
  }
  const bool shortOfLength = m_expected >= 0 && m_received < static_cast<quint64>(m_expected);
  if (m_reply->error() != QNetworkReply::NoError || shortOfLength) {
    failItem(
        m_expected >= 0
            ? QStringLiteral("connection cut after %1 of %2 bytes").arg(m_received).arg(m_expected)
            : QStringLiteral("connection cut after %1 bytes").arg(m_received));
    return;
  }
  commit();
}

void CopyJob::onLoginAsked(QNetworkReply* reply, QAuthenticator* authenticator) {
  if (!m_reply || reply != m_reply) return;
  // Never a prompt and never a second try, whoever else listens: a refused login fails the item.
  *authenticator = QAuthenticator();
  const QPointer<QNetworkReply> asked(reply);
  QTimer::singleShot(0, this, [this, asked] {
    if (!asked || asked != m_reply) return;
    const QVariant status = asked->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    failItem(httpReason(*asked, status.isValid() ? status.toInt() : 401));
  });
}

void CopyJob::onTick() {
  const int stall = m_settings.stallTimeoutMs;
  if (m_reply && stall > 0 && m_sinceData.elapsed() >= stall) {
    failItem(QStringLiteral("timed out: no data for %1 seconds").arg(stall / 1000.0));
    return;
  }
  if (m_reply || m_dialogStale) refreshDialog(); // the elapsed time goes on while no data comes
}

bool CopyJob::flush() {
  if (m_buffered == 0) return true;
  const QString why = m_part.write(m_buffer.data(), static_cast<qint64>(m_buffered));
  m_buffered = 0;
  if (why.isEmpty()) return true;
  failItem(why);
  return false;
}

void CopyJob::commit() {
  if (!flush()) return;
  // A later file of this copy never replaces an earlier one; a file from before the copy is.
  const QString name = QString::fromStdString(m_names.reserve(m_fileName.toStdString()));
  const QString finalPath = m_folder + QLatin1Char('/') + name;
  const QString why = m_part.commit(finalPath);
  if (!why.isEmpty()) {
    failItem(why);
    return;
  }
  m_result.writtenFiles << finalPath;
  refreshDialog();
  detachReply();
  endItem();
}

void CopyJob::failItem(const QString& reason) {
  detachReply();
  m_part.discard();
  m_buffered = 0;
  m_result.failures.append({m_index, m_fileName, reason});
  endItem();
}

void CopyJob::endItem() {
  m_accepted = false;
  const int idx = m_index++;
  const QPointer<CopyJob> alive(this);
  emit fileDone(idx);
  // A handler may have cancelled the copy or destroyed the downloader meanwhile.
  if (!alive || m_state != State::Running) return;
  QTimer::singleShot(0, this, [this] { startItem(); });
}

void CopyJob::detachReply() {
  if (!m_reply) return;
  QNetworkReply* reply = m_reply;
  m_reply = nullptr;
  reply->disconnect(this);
  // Deleting a running reply ends its request and closes the connection. abort() would do the
  // same but, with a read buffer limit, makes Qt report a second error from inside.
  reply->deleteLater();
}

void CopyJob::finish() {
  if (m_state == State::Finished) return;
  m_state = State::Finished;
  m_tick.stop();
  if (m_dialog) {
    m_dialog->closeForGood();
    m_dialog->deleteLater();
    m_dialog = nullptr;
  }
  // What is pending once the dialog has gone is handled before the copy reports its end.
  QTimer::singleShot(0, this, [this] { emit done(m_result); });
}

void CopyJob::refreshDialog() {
  if (!m_dialog) return;
  // At most 30 updates a second, however small the files: what is left over, the tick shows.
  if (m_sinceRefresh.isValid() && m_sinceRefresh.elapsed() < kRefreshMs) {
    m_dialogStale = true;
    return;
  }
  m_sinceRefresh.start();
  m_dialogStale = false;
  if (!m_itemShown) {
    m_dialog->beginItem(m_shownNumber, static_cast<int>(m_items.size()), m_shownName);
    m_itemShown = true;
  }
  const double seconds = static_cast<double>(m_itemClock.elapsed()) / 1000.0;
  m_dialog->showProgress(m_received, m_accepted ? m_expected : -1, seconds);
}

QString CopyJob::currentTargetPath() const {
  const WebCopyItem& item = m_items.at(m_index);
  return QString::fromStdString(targetPath(item.TargetDir.toStdString(), m_fileName.toStdString()));
}

bool CopyJob::isProtected(const QString& targetPath) const {
  const QFileInfo target(targetPath);
  const QString folder = resolvedFolder(target.absolutePath());
  const QString name = target.fileName();
  // The name in any letter case: the folder may lie on a file system that ignores case.
  return std::any_of(m_protected.begin(), m_protected.end(), [&](const auto& file) {
    return file.first == folder && file.second.compare(name, Qt::CaseInsensitive) == 0;
  });
}

} // namespace sdcb
