#include "net/copy_transfer.h"

#include "core/transfer/content_range.h"
#include "core/transfer/name_encoding.h"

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
// What may be left of a file when the next one is asked for.
constexpr quint64 kAheadBytes = 256 * 1024;
// At most 30 progress reports a second.
constexpr qint64 kReportMs = 34;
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

// A connection that ended before any answer came, as a cut one does; a refused connection or an
// unknown host is no cut and is not tried again.
bool endedUnanswered(QNetworkReply::NetworkError error) {
  return error == QNetworkReply::RemoteHostClosedError || error == QNetworkReply::TimeoutError ||
         error == QNetworkReply::TemporaryNetworkFailureError;
}

// What tells whether the file on the server is still the one begun: a strong ETag, else its
// Last-Modified date. Empty: nothing does (the length is checked all the same).
QByteArray validatorOf(const QNetworkReply& reply) {
  const QByteArray tag = reply.rawHeader("ETag").trimmed();
  if (!tag.isEmpty() && !tag.startsWith("W/")) return tag;
  return reply.rawHeader("Last-Modified").trimmed();
}

QString httpReason(const QNetworkReply& reply, int status) {
  QString phrase = reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
  if (phrase.isEmpty() && status == 401) phrase = QStringLiteral("Unauthorized");
  return phrase.isEmpty() ? QStringLiteral("HTTP %1").arg(status)
                          : QStringLiteral("HTTP %1 %2").arg(status).arg(phrase);
}

} // namespace

CopyTransfer::CopyTransfer(QList<CopyItem> items, CopySettings settings,
                           std::shared_ptr<std::atomic<bool>> stopFlag)
    : m_items(std::move(items)), m_settings(std::move(settings)), m_stopFlag(std::move(stopFlag)),
      m_tick(new QTimer(this)), m_retry(new QTimer(this)) {
  for (const QString& path : m_settings.protectedPaths) {
    const QFileInfo file(path);
    m_protected.append({resolvedFolder(file.absolutePath()), file.fileName()});
  }
  // The tick looks for a stall and reports progress when data has gone quiet.
  const int stall = m_settings.stallTimeoutMs;
  int tick = stall > 0 ? std::clamp(stall / 4, 10, kTickMs) : kTickMs;
  if (m_settings.reportProgress) tick = std::min<int>(tick, kReportMs);
  m_tick->setInterval(tick);
  connect(m_tick, &QTimer::timeout, this, &CopyTransfer::onTick);
  m_retry->setSingleShot(true);
  connect(m_retry, &QTimer::timeout, this, &CopyTransfer::resend);
}

CopyTransfer::~CopyTransfer() {
  letGo(m_ahead);
  detachReply();
  m_part.discard();
}

void CopyTransfer::start(QNetworkAccessManager* network) {
  if (m_state != State::Waiting) return;
  m_state = State::Running;
  m_network = network;
  connect(m_network, &QNetworkAccessManager::authenticationRequired, this,
          &CopyTransfer::onLoginAsked);
  m_tick->start();
  startItem();
}

void CopyTransfer::stop() {
  if (m_state != State::Stopped) {
    m_state = State::Stopped;
    m_tick->stop();
    m_retry->stop();
    letGo(m_ahead);
    detachReply();
    m_part.discard();
    m_buffered = 0;
  }
  emit stopped();
}

void CopyTransfer::startItem() {
  if (m_state != State::Running) return;
  if (stopAsked()) return; // the stop is on its way
  if (m_index >= m_items.size()) {
    m_state = State::Finished;
    m_tick->stop();
    emit finished();
    return;
  }
  m_shownName = shownNameOf(m_index);
  m_accepted = false;
  m_answered = false;
  m_expected = -1;
  m_received = 0;
  m_buffered = 0;
  m_tries = 0;
  m_resumeFrom = 0;
  m_wholeOnly = false;
  m_validator.clear();
  m_firstTag.clear();
  m_firstDate.clear();
  m_itemClock.start();
  m_sinceData.start();
  report();

  const QString why = checkItem(m_index, &m_fileName, &m_url);
  if (!why.isEmpty()) {
    failItem(why);
    return;
  }
  if (m_ahead) {
    // Asked for while the last item ended: what came meanwhile is taken in now.
    m_reply = m_ahead;
    m_ahead = nullptr;
    m_reply->disconnect(this);
    connectReply();
    if (m_reply->isFinished()) {
      onFinished();
    } else {
      onReadyRead();
    }
    return;
  }
  if (worthAProbe(m_index, m_fileName)) {
    m_probing = true;
    m_reply = m_network->head(makeRequest(m_url, m_items.at(m_index).url, m_settings));
    connect(m_reply, &QNetworkReply::finished, this, &CopyTransfer::onProbed);
    return;
  }
  m_reply = request(m_url, m_index);
  connectReply();
}

bool CopyTransfer::mayBeThere(const QString& fileName) const {
  // A name this copy has written already is no old file but a second one of the same name,
  // which gets a free name as always.
  return m_settings.skipExisting && !m_names.taken(fileName.toStdString());
}

namespace {
// Only a regular file can be a download that is already there: a link is never followed for it,
// whatever it points at.
bool isRegularFile(const QFileInfo& file) {
  return file.isFile() && !file.isSymLink();
}
} // namespace

bool CopyTransfer::worthAProbe(int index, const QString& fileName) const {
  return mayBeThere(fileName) && isRegularFile(QFileInfo(targetPathOf(index, fileName)));
}

void CopyTransfer::onProbed() {
  if (!m_reply || !m_probing || stopAsked()) return;
  const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
  const QFileInfo target(targetPathOf(m_index, m_fileName));
  if (status.isValid() && status.toInt() >= 200 && status.toInt() < 300 && length.isValid() &&
      isAlreadyThere(target, length.toLongLong())) {
    endAlreadyThere(target);
    return;
  }
  // Another length, no length, or a server that does not answer HEAD (its errors included):
  // the file is asked for as always, and its own answer decides.
  fetchAfterProbe();
}

void CopyTransfer::fetchAfterProbe() {
  detachReply();
  m_probing = false;
  m_sinceData.restart();
  m_reply = request(m_url, m_index);
  connectReply();
}

QString CopyTransfer::shownNameOf(int index) const {
  return QString::fromStdString(visibleText(nameInAddress(m_items.at(index).url.toStdString())));
}

QString CopyTransfer::checkItem(int index, QString* fileName, QUrl* url) const {
  const CopyItem& item = m_items.at(index);
  const std::string address = item.url.toStdString();
  // The server chooses the names: only card files go into the folder, and never over one of the
  // program's own files.
  const TargetName target =
      targetName(address, item.fileName.toStdString(), m_settings.requiredExtension.toStdString());
  *fileName = target.error.empty() ? QString::fromStdString(target.name) : shownNameOf(index);
  if (!target.error.empty() || (item.fileName.isEmpty() && !m_protected.isEmpty() &&
                                isProtected(targetPathOf(index, *fileName)))) {
    return kUnsafeName;
  }
  // Already escaped where needed: Qt sends these bytes as they are.
  *url = QUrl::fromEncoded(item.url.toUtf8());
  const QString scheme = url->scheme().toLower();
  if (!url->isValid() || url->host().isEmpty() ||
      (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
    // Not repeated: an address may hold a login.
    return QStringLiteral("cannot open the address: not http:// or https:// with a host");
  }
  return {};
}

QNetworkReply* CopyTransfer::request(const QUrl& url, int index, quint64 from) {
  QNetworkRequest asked = makeRequest(url, m_items.at(index).url, m_settings);
  if (from > 0) {
    asked.setRawHeader("Range", "bytes=" + QByteArray::number(from) + '-');
    // A server that knows the file changed answers with the whole new one.
    if (!m_validator.isEmpty()) asked.setRawHeader("If-Range", m_validator);
  }
  QNetworkReply* reply = m_network->get(asked);
  reply->setReadBufferSize(kReadBufferSize);
  return reply;
}

void CopyTransfer::connectReply() {
  connect(m_reply, &QNetworkReply::metaDataChanged, this, &CopyTransfer::onHeaders);
  connect(m_reply, &QNetworkReply::readyRead, this, &CopyTransfer::onReadyRead);
  connect(m_reply, &QNetworkReply::finished, this, &CopyTransfer::onFinished);
}

void CopyTransfer::askAhead() {
  // Near the end of a file of known length, the next item is asked for on a second connection,
  // so that the time a request takes to come back is not paid once per file. Its data waits in
  // the network layer (at most the read buffer) until its turn; nothing is written before.
  if (m_ahead || !m_reply || !m_answered || m_expected < 0 || stopAsked()) return;
  if (static_cast<quint64>(m_expected) - m_received > kAheadBytes) return;
  const int next = m_index + 1;
  if (next >= m_items.size()) return;
  QString fileName;
  QUrl url;
  if (!checkItem(next, &fileName, &url).isEmpty()) return; // it fails at its turn, unasked
  if (worthAProbe(next, fileName)) return; // its length is asked for first, at its turn
  m_ahead = request(url, next);
}

void CopyTransfer::onHeaders() {
  if (m_answered || !m_reply) return;
  const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid()) return;
  m_sinceData.restart();
  const int code = status.toInt();
  if (resumeRefused(code)) {
    // Not the rest of the file begun (it changed, or the server cannot say): the whole file,
    // at once; what the temp file holds is dropped when it comes.
    m_wholeOnly = true;
    askAgain(0);
    return;
  }
  if (code >= 300) {
    failItem(httpReason(*m_reply, code));
    return;
  }
  if (code == 206 && m_resumeFrom == 0) {
    // A part is no file, whatever its length says.
    failItem(QStringLiteral("a part of the file (%1) where the whole was asked for")
                 .arg(httpReason(*m_reply, code)));
    return;
  }
  const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
  const qint64 announced = length.isValid() ? length.toLongLong() : -1;
  if (m_accepted) {
    // A new try: the rest of the file continues it; anything else is the whole file again.
    if (!(code == 206 && m_resumeFrom > 0)) {
      const QString why = m_part.rewind();
      if (!why.isEmpty()) {
        failItem(why);
        return;
      }
      m_received = 0;
      m_expected = announced;
      keepVersion();
    }
    m_answered = true;
    report();
    askAhead();
    return;
  }
  m_expected = announced;
  keepVersion();
  // Resolved once, so that the temp and the final file lie in the same folder.
  const QFileInfo target(targetPathOf(m_index, m_fileName));
  m_folder = target.absolutePath();
  if (isAlreadyThere(target, m_expected)) {
    endAlreadyThere(target);
    return;
  }
  const QString why = m_part.open(target.absoluteFilePath());
  if (!why.isEmpty()) {
    failItem(why);
    return;
  }
  if (m_buffer.empty()) m_buffer.resize(kBlockSize);
  m_accepted = true;
  m_answered = true;
  report();
  askAhead();
}

void CopyTransfer::keepVersion() {
  m_validator = validatorOf(*m_reply);
  m_firstTag = m_reply->rawHeader("ETag").trimmed();
  m_firstDate = m_reply->rawHeader("Last-Modified").trimmed();
}

bool CopyTransfer::resumeRefused(int status) const {
  if (m_resumeFrom == 0) return false;
  if (status == 416) return true;
  if (status != 206) return false;
  const QByteArray tag = m_reply->rawHeader("ETag").trimmed();
  const QByteArray date = m_reply->rawHeader("Last-Modified").trimmed();
  const auto view = [](const QByteArray& bytes) {
    return std::string_view(bytes.constData(), std::size_t(bytes.size()));
  };
  return !continuesAt(view(m_reply->rawHeader("Content-Range")), m_resumeFrom,
                      static_cast<quint64>(m_expected)) ||
         !sameVersion({view(m_firstTag), view(m_firstDate)}, {view(tag), view(date)});
}

void CopyTransfer::onReadyRead() {
  if (!m_reply) return;
  if (!m_answered) {
    onHeaders();
    if (!m_answered) return;
  }
  m_sinceData.restart();
  for (;;) {
    if (stopAsked()) return; // the rest is of no use; the stop removes the temp file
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
  report();
  askAhead();
}

void CopyTransfer::onFinished() {
  if (!m_reply || stopAsked()) return;
  if (!m_answered) onHeaders();
  if (m_answered) onReadyRead(); // whatever is still in hand
  if (!m_reply) return;          // the item has already ended, or is asked for again
  if (!m_answered) {
    const QString why = QStringLiteral("no connection: %1").arg(m_reply->errorString());
    if (endedUnanswered(m_reply->error())) {
      retryOrFail(why);
    } else {
      failItem(why);
    }
    return;
  }
  const bool shortOfLength = m_expected >= 0 && m_received < static_cast<quint64>(m_expected);
  if (m_reply->error() != QNetworkReply::NoError || shortOfLength) {
    retryOrFail(
        m_expected >= 0
            ? QStringLiteral("connection cut after %1 of %2 bytes").arg(m_received).arg(m_expected)
            : QStringLiteral("connection cut after %1 bytes").arg(m_received));
    return;
  }
  commit();
}

void CopyTransfer::onLoginAsked(QNetworkReply* reply, QAuthenticator* authenticator) {
  // A refused length question is answered by the file's own request, which fails as it must.
  if (m_probing && reply == m_reply) {
    *authenticator = QAuthenticator();
    return;
  }
  // A reply asked for ahead fails the same way, at its turn, from its status.
  if (!reply || (reply != m_reply && reply != m_ahead)) return;
  // Never a prompt and never a second try, whoever else listens: a refused login fails the item.
  *authenticator = QAuthenticator();
  const QPointer<QNetworkReply> asked(reply);
  QTimer::singleShot(0, this, [this, asked] {
    if (!asked || asked != m_reply) return;
    const QVariant status = asked->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    failItem(httpReason(*asked, status.isValid() ? status.toInt() : 401));
  });
}

void CopyTransfer::onTick() {
  const int stall = m_settings.stallTimeoutMs;
  if (m_probing && stall > 0 && m_sinceData.elapsed() >= stall) {
    fetchAfterProbe(); // the file's own request has its own time and tries
    return;
  }
  if (m_reply && stall > 0 && m_sinceData.elapsed() >= stall) {
    retryOrFail(QStringLiteral("timed out: no data for %1 seconds").arg(stall / 1000.0));
    return;
  }
  if (m_reply || m_reportStale) report(); // the elapsed time goes on while no data comes
}

bool CopyTransfer::flush() {
  if (m_buffered == 0) return true;
  const QString why = m_part.write(m_buffer.data(), static_cast<qint64>(m_buffered));
  m_buffered = 0;
  if (why.isEmpty()) return true;
  failItem(why);
  return false;
}

void CopyTransfer::commit() {
  if (!flush()) return;
  // A later file of this copy never replaces an earlier one; a file from before the copy is.
  const QString name = QString::fromStdString(m_names.reserve(m_fileName.toStdString()));
  const QString finalPath = m_folder + QLatin1Char('/') + name;
  const QString why = m_part.commit(finalPath);
  if (!why.isEmpty()) {
    failItem(why);
    return;
  }
  report();
  detachReply();
  endItem(QString(), finalPath);
}

void CopyTransfer::failItem(const QString& reason) {
  detachReply();
  m_part.discard();
  m_buffered = 0;
  endItem(reason, QString());
}

void CopyTransfer::retryOrFail(const QString& reason) {
  if (m_tries >= m_settings.retryDelaysMs.size() || stopAsked()) {
    failItem(reason);
    return;
  }
  if (!flush()) return; // what came is kept for the resume
  const int delay = m_settings.retryDelaysMs.at(m_tries++);
  askAgain(delay);
  if (!m_settings.reportProgress) return;
  // The bytes so far go out before the wait is told, so that no late report covers it.
  m_sinceReport.invalidate();
  report();
  emit retrying(delay);
}

void CopyTransfer::askAgain(int delayMs) {
  detachReply();
  m_answered = false;
  m_retry->start(delayMs);
}

void CopyTransfer::resend() {
  if (m_state != State::Running || stopAsked() || m_reply) return;
  // The rest of a file of known length, when some of it is in the temp file.
  const bool resume = m_accepted && !m_wholeOnly && m_expected > 0 && m_received > 0 &&
                      m_received < static_cast<quint64>(m_expected);
  m_resumeFrom = resume ? m_received : 0;
  m_sinceData.restart();
  m_reply = request(m_url, m_index, m_resumeFrom);
  connectReply();
}

bool CopyTransfer::isAlreadyThere(const QFileInfo& target, qint64 announced) const {
  // Only a length the server announces tells.
  if (announced < 0 || !mayBeThere(m_fileName)) return false;
  const QFileInfo existing(target.absoluteFilePath()); // looked at now, not cached
  return isRegularFile(existing) && existing.size() == announced;
}

void CopyTransfer::endAlreadyThere(const QFileInfo& target) {
  // Nothing of the body is wanted: dropping the request ends it without reading on.
  m_names.reserve(m_fileName.toStdString());
  detachReply();
  endItem(QString(), target.absoluteFilePath(), true);
}

void CopyTransfer::endItem(const QString& reason, const QString& writtenPath, bool alreadyThere) {
  m_accepted = false;
  m_answered = false;
  m_probing = false;
  m_retry->stop();
  emit itemDone(m_index, m_fileName, reason, writtenPath, alreadyThere, m_received);
  ++m_index;
  // On the next turn: the reply that just ended is let go of first.
  QMetaObject::invokeMethod(this, &CopyTransfer::startItem, Qt::QueuedConnection);
}

void CopyTransfer::detachReply() {
  letGo(m_reply);
}

void CopyTransfer::letGo(QPointer<QNetworkReply>& held) {
  if (!held) return;
  QNetworkReply* reply = held;
  held = nullptr;
  reply->disconnect(this);
  // Deleting a running reply ends its request and closes the connection. abort() would do the
  // same but, with a read buffer limit, makes Qt report a second error from inside.
  reply->deleteLater();
}

void CopyTransfer::report() {
  if (!m_settings.reportProgress) return;
  if (m_sinceReport.isValid() && m_sinceReport.elapsed() < kReportMs) {
    m_reportStale = true;
    return;
  }
  m_sinceReport.start();
  m_reportStale = false;
  const double seconds = static_cast<double>(m_itemClock.elapsed()) / 1000.0;
  emit progress(m_index + 1, m_shownName, m_received, m_accepted ? m_expected : -1, seconds);
}

QString CopyTransfer::targetPathOf(int index, const QString& fileName) const {
  const CopyItem& item = m_items.at(index);
  return QString::fromStdString(targetPath(item.folder.toStdString(), fileName.toStdString()));
}

bool CopyTransfer::isProtected(const QString& targetPath) const {
  const QFileInfo target(targetPath);
  const QString folder = resolvedFolder(target.absolutePath());
  const QString name = target.fileName();
  // The name in any letter case: the folder may lie on a file system that ignores case.
  return std::any_of(m_protected.begin(), m_protected.end(), [&](const auto& file) {
    return file.first == folder && file.second.compare(name, Qt::CaseInsensitive) == 0;
  });
}

} // namespace sdcb
