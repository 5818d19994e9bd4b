#include "platform/web_browser.h"

#include "server/request_url.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <algorithm>

namespace sdcb {
namespace {

constexpr qint64 kMiB = 1024 * 1024;
// With no length announced, progress creeps toward the end: half-way after this many bytes.
constexpr qint64 kUnknownLengthHalfWay = 64 * 1024;

QString sizeText(qint64 bytes) {
  return bytes % kMiB == 0 ? QStringLiteral("%1 MiB").arg(bytes / kMiB)
                           : QStringLiteral("%1 bytes").arg(bytes);
}

QString durationText(int ms) {
  return ms % 1000 == 0 ? QStringLiteral("%1 s").arg(ms / 1000) : QStringLiteral("%1 ms").arg(ms);
}

// Below kProgressMax while loading; equal values are kept for the completion report.
int loadingProgress(qint64 received, qint64 total) {
  const int last = WebBrowser::kProgressMax - 1;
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

WebBrowser::WebBrowser(QNetworkAccessManager* network, QWidget* parent)
    : QWidget(parent), m_network(network) {
  m_stallTimer.setSingleShot(true);
  connect(&m_stallTimer, &QTimer::timeout, this, &WebBrowser::onStalled);
}

WebBrowser::~WebBrowser() {
  abandon();
}

bool WebBrowser::isLoading() const {
  return !m_reply.isNull();
}

void WebBrowser::Navigate(const QString& url) {
  abandon();
  ++m_navigationId;
  m_source.clear();
  m_failed = false;
  m_errorText.clear();
  m_lastProgress = -1;

  const UserInfoSplit split = splitUserInfo(url.toStdString());
  m_lastAddress = QString::fromStdString(split.address);
  QNetworkRequest request{QUrl(m_lastAddress)};
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::NoLessSafeRedirectPolicy);
  // Only the login in the address counts, never one cached from another request.
  request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
  if (split.hadUserInfo)
    request.setRawHeader(
        "Authorization",
        "Basic " + QByteArray::fromStdString(split.user + ":" + split.password).toBase64());
  if (!m_network) {
    // Report asynchronously, as a fetch would.
    QTimer::singleShot(0, this, [this, id = m_navigationId] {
      if (id == m_navigationId) finish(QStringLiteral("no network access"));
    });
    return;
  }
  m_reply = m_network->get(request);
  connect(m_reply, &QNetworkReply::metaDataChanged, this, &WebBrowser::onMetaData);
  connect(m_reply, &QIODevice::readyRead, this, &WebBrowser::onReadyRead);
  connect(m_reply, &QNetworkReply::downloadProgress, this, &WebBrowser::onProgress);
  connect(m_reply, &QNetworkReply::finished, this, &WebBrowser::onFinished);
  if (m_stallTimeoutMs > 0) m_stallTimer.start(m_stallTimeoutMs);
}

void WebBrowser::abandon() {
  m_stallTimer.stop();
  if (!m_reply) return;
  QNetworkReply* reply = m_reply;
  m_reply = nullptr;
  disconnect(reply, nullptr, this, nullptr);
  reply->abort();
  reply->deleteLater();
}

void WebBrowser::onMetaData() {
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

void WebBrowser::onReadyRead() {
  if (m_stallTimeoutMs > 0) m_stallTimer.start(m_stallTimeoutMs);
  const QByteArray data = m_reply->readAll();
  if (exceedsLimit(m_source.size() + data.size())) {
    failTooLarge();
    return;
  }
  m_source += data;
}

void WebBrowser::onProgress(qint64 received, qint64 total) {
  if (m_stallTimeoutMs > 0) m_stallTimer.start(m_stallTimeoutMs);
  const int progress = loadingProgress(received, total);
  if (progress == m_lastProgress) return;
  m_lastProgress = progress;
  // A slot may navigate again from here; nothing below may touch the reply.
  emit ProgressChange(progress, kProgressMax);
}

void WebBrowser::onFinished() {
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
  if (status >= 400) {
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

void WebBrowser::onStalled() {
  abandon();
  m_source.clear();
  finish(QStringLiteral("time-out: no data for %1").arg(durationText(m_stallTimeoutMs)));
}

void WebBrowser::failTooLarge() {
  abandon();
  m_source.clear();
  finish(QStringLiteral("page too large: more than %1").arg(sizeText(m_maxPageBytes)));
}

void WebBrowser::finish(const QString& error) {
  m_failed = !error.isEmpty();
  m_errorText = error;
  m_lastProgress = kProgressMax;
  emit ProgressChange(kProgressMax, kProgressMax);
}

} // namespace sdcb
