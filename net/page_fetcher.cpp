#include "net/page_fetcher.h"

#include "core/server/request_url.h"

#include <QAuthenticator>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <algorithm>

namespace sdcb {
namespace {

constexpr qint64 kMiB = 1024 * 1024;
// What the network layer may hold for us between two reads.
constexpr qint64 kReadBufferSize = kMiB;
// With no length announced, progress creeps toward the end: half-way after this many bytes.
constexpr qint64 kUnknownLengthHalfWay = 64 * 1024;

QString sizeText(qint64 bytes) {
  return bytes % kMiB == 0 ? QStringLiteral("%1 MiB").arg(bytes / kMiB)
                           : QStringLiteral("%1 bytes").arg(bytes);
}

QString durationText(int ms) {
  return ms % 1000 == 0 ? QStringLiteral("%1 s").arg(ms / 1000) : QStringLiteral("%1 ms").arg(ms);
}

// Scheme, host and port: what a text may name of an address. Never the login, path or query.
QString originOf(const QUrl& url) {
  return url
      .adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
      .toString();
}

bool isWebScheme(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// Below kProgressMax while loading; equal values are kept for the completion report.
int loadingProgress(qint64 received, qint64 total) {
  const int last = PageFetcher::kProgressMax - 1;
  if (received <= 0) return 0;
  if (total > 0) return static_cast<int>(std::min<qint64>(last, received * last / total));
  return static_cast<int>(last * received / (received + kUnknownLengthHalfWay));
}

// The body length the server announced, or -1 when it announced none or sent the body encoded
// (the network layer hands the body back decoded, so the lengths would differ).
qint64 announcedLength(const QNetworkReply& reply) {
  const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
  const QByteArray encoding = reply.rawHeader("Content-Encoding").trimmed().toLower();
  if (!length.isValid() || !(encoding.isEmpty() || encoding == "identity")) return -1;
  return length.toLongLong();
}

} // namespace

PageFetcher::PageFetcher(QNetworkAccessManager* network, QObject* parent)
    : QObject(parent), m_network(network) {
  m_stallTimer.setSingleShot(true);
  connect(&m_stallTimer, &QTimer::timeout, this, &PageFetcher::onStalled);
  m_deadlineTimer.setSingleShot(true);
  connect(&m_deadlineTimer, &QTimer::timeout, this, &PageFetcher::onDeadline);
  if (m_network) {
    // Whoever else listens: a 401 challenge to our request gets no login from the cache or from
    // anybody. The login already went, in the header, to the address the user typed.
    connect(m_network, &QNetworkAccessManager::authenticationRequired, this,
            [this](QNetworkReply* reply, QAuthenticator* authenticator) {
              if (reply == m_reply) *authenticator = QAuthenticator();
            });
  }
}

PageFetcher::~PageFetcher() {
  abandon();
}

bool PageFetcher::isLoading() const {
  return !m_reply.isNull();
}

QString PageFetcher::failureText() const {
  return QString::fromStdString(withLoginHint(m_errorText.toStdString()));
}

QString PageFetcher::lastOrigin() const {
  return originOf(QUrl(m_lastAddress));
}

void PageFetcher::fetch(const QString& url, const std::optional<Login>& login) {
  abandon();
  ++m_navigationId;
  m_source.clear();
  m_failed = false;
  m_errorText.clear();
  m_lastProgress = -1;

  const QUrl target(url);
  // Whatever its scheme, an address is never kept or shown with a login in it.
  m_lastAddress = target.isValid() ? target.adjusted(QUrl::RemoveUserInfo).toString() : QString();
  QNetworkRequest request{target};
  // A redirect could carry the login to another host: it fails instead (see onFinished).
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::ManualRedirectPolicy);
  // Only the login in the address counts, never one cached from another request.
  request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
  if (login)
    request.setRawHeader(
        "Authorization",
        "Basic " + (login->user + QLatin1Char(':') + login->password).toUtf8().toBase64());
  QString refusal;
  if (!target.isValid() || !isWebScheme(target) || target.host().isEmpty())
    refusal = QStringLiteral("not a web address (http:// or https://)");
  else if (!target.userInfo().isEmpty() || url.contains(QLatin1Char('@')))
    // A login inside the address may name another host than the one it seems to.
    refusal = QStringLiteral("the address holds a login; it goes beside the address");
  else if (!m_network)
    refusal = QStringLiteral("no network access");
  if (!refusal.isEmpty()) {
    // Report asynchronously, as a fetch would; nothing was sent.
    QTimer::singleShot(0, this, [this, id = m_navigationId, refusal] {
      if (id == m_navigationId) finish(refusal);
    });
    return;
  }
  m_reply = m_network->get(request);
  m_reply->setReadBufferSize(kReadBufferSize);
  connect(m_reply, &QNetworkReply::metaDataChanged, this, &PageFetcher::onMetaData);
  connect(m_reply, &QIODevice::readyRead, this, &PageFetcher::onReadyRead);
  connect(m_reply, &QNetworkReply::downloadProgress, this, &PageFetcher::onProgress);
  connect(m_reply, &QNetworkReply::finished, this, &PageFetcher::onFinished);
  if (m_stallTimeoutMs > 0) m_stallTimer.start(m_stallTimeoutMs);
  if (m_deadlineMs > 0) m_deadlineTimer.start(m_deadlineMs);
}

void PageFetcher::abandon() {
  m_stallTimer.stop();
  m_deadlineTimer.stop();
  if (!m_reply) return;
  QNetworkReply* reply = m_reply;
  m_reply = nullptr;
  disconnect(reply, nullptr, this, nullptr);
  // Deleting a running reply ends its request; abort() with a bounded read buffer would make
  // the network layer report a second error from inside.
  reply->deleteLater();
}

void PageFetcher::onMetaData() {
  const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
  const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // A redirect's own length does not count; the page it leads to is checked in turn.
  const bool redirect = status.toInt() >= 300 && status.toInt() < 400;
  if (redirect || !length.isValid()) return;
  if (exceedsLimit(length.toLongLong())) {
    failTooLarge();
    return;
  }
  // One buffer of the announced size instead of repeated growth for a large listing.
  m_source.reserve(qsizetype(length.toLongLong()));
}

void PageFetcher::onReadyRead() {
  if (m_stallTimeoutMs > 0) m_stallTimer.start(m_stallTimeoutMs);
  const QByteArray data = m_reply->readAll();
  if (exceedsLimit(m_source.size() + data.size())) {
    failTooLarge();
    return;
  }
  m_source += data;
}

void PageFetcher::onProgress(qint64 received, qint64 total) {
  if (m_stallTimeoutMs > 0) m_stallTimer.start(m_stallTimeoutMs);
  const int progress = loadingProgress(received, total);
  if (progress == m_lastProgress) return;
  m_lastProgress = progress;
  // A slot may navigate again from here; nothing below may touch the reply.
  emit progressChanged(progress, kProgressMax);
}

void PageFetcher::onFinished() {
  QNetworkReply* reply = m_reply;
  if (reply->isOpen()) {
    const QByteArray rest = reply->readAll();
    if (exceedsLimit(m_source.size() + rest.size())) {
      failTooLarge();
      return;
    }
    m_source += rest;
  }
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  QString error;
  if (status >= 300 && status < 400) {
    // Not followed: the login would go along. Name only where it pointed.
    const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    error = location.isEmpty()
                ? QStringLiteral("the server answered %1, a redirect without a target").arg(status)
                : QStringLiteral("the server redirected to %1, and redirects are not followed")
                      .arg(originOf(reply->url().resolved(location)));
    m_source.clear();
  } else if (status >= 400) {
    // The server's error page stays the document, as a browser would show it.
    const QString reason =
        reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().trimmed();
    error = reason.isEmpty() ? QString::number(status)
                             : QStringLiteral("%1 %2").arg(status).arg(reason);
  } else if (reply->error() != QNetworkReply::NoError) {
    // A reply that broke off is no page: a partial listing must not pass for a whole one.
    error = reply->errorString();
    m_source.clear();
  } else if (const qint64 length = announcedLength(*reply);
             length >= 0 && length != m_source.size()) {
    // The network layer may report a connection closed mid-body as a normal end.
    error =
        QStringLiteral("connection closed early: %1 of %2 bytes").arg(m_source.size()).arg(length);
    m_source.clear();
  }
  abandon();
  finish(error);
}

void PageFetcher::onStalled() {
  abandon();
  m_source.clear();
  finish(QStringLiteral("time-out: no data for %1").arg(durationText(m_stallTimeoutMs)));
}

void PageFetcher::onDeadline() {
  abandon();
  m_source.clear();
  const QString limit = m_deadlineMs % 60'000 == 0
                            ? QStringLiteral("%1 minutes").arg(m_deadlineMs / 60'000)
                            : durationText(m_deadlineMs);
  finish(QStringLiteral("time-out: the page took longer than %1").arg(limit));
}

void PageFetcher::failTooLarge() {
  abandon();
  m_source.clear();
  finish(QStringLiteral("page too large: more than %1").arg(sizeText(m_maxPageBytes)));
}

void PageFetcher::finish(const QString& error) {
  m_failed = !error.isEmpty();
  m_errorText = error;
  m_lastProgress = kProgressMax;
  emit progressChanged(kProgressMax, kProgressMax);
}

} // namespace sdcb
