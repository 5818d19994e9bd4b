/*
 * Reads an https server's certificate through a connect-only handshake on the engine, and turns
 * curl's certificate fields into a ServerCertificate with subject, validity dates, a key pin and a
 * fingerprint. probeCertificate builds a request that holds only scheme, host and port, and posts
 * its start to the engine's thread. Its end callback hands the first certificate to certificateOf.
 * The result reaches done queued on context's thread, or is dropped if context is gone.
 */
#include "net/certificate_probe.h"

#include "core/server/key_pin.h"

#include <QCryptographicHash>
#include <QMetaObject>
#include <QPointer>
#include <QUrl>

namespace sdcb {

namespace {

// How long the handshake may take before the certificate counts as unreadable.
constexpr int kProbeTimeoutMs = 30'000;

QString fieldOf(const std::vector<std::pair<std::string, std::string>>& fields,
                std::string_view name) {
  // The first field of that name wins; a missing field gives an empty string.
  for (const auto& [key, value] : fields)
    if (key == name) return QString::fromStdString(value).trimmed();
  return {};
}

} // namespace

ServerCertificate certificateOf(const std::vector<std::pair<std::string, std::string>>& fields) {
  ServerCertificate certificate;
  certificate.subject = fieldOf(fields, "Subject");
  certificate.validFrom = fieldOf(fields, "Start date");
  certificate.validUntil = fieldOf(fields, "Expire date");
  std::string pem;
  // Here the last Cert field wins, unlike fieldOf.
  for (const auto& [key, value] : fields)
    if (key == "Cert") pem = value;
  const std::optional<std::string> der = pemToDer(pem);
  const std::optional<std::string_view> key = der ? subjectPublicKeyInfo(*der) : std::nullopt;
  if (!key) {
    certificate.error = QStringLiteral("the server's certificate could not be read");
    return certificate;
  }
  // The pin and the fingerprint both come from the SHA-256 of the subject public key info alone,
  // not of the whole certificate.
  const QByteArray digest = QCryptographicHash::hash(
      QByteArrayView(key->data(), qsizetype(key->size())), QCryptographicHash::Sha256);
  certificate.pin = QString::fromStdString(
      keyPin(std::string_view(digest.constData(), std::size_t(digest.size()))));
  certificate.fingerprint = QString::fromLatin1(digest.toHex(':')).toUpper();
  return certificate;
}

void probeCertificate(HttpEngine* engine, const QString& url, QObject* context,
                      std::function<void(const ServerCertificate&)> done) {
  const QPointer<QObject> receiver(context);
  // The QPointer watches context: if context is destroyed before delivery, done never runs;
  // otherwise done is queued onto context's thread.
  const auto deliver = [receiver, done](ServerCertificate certificate) {
    if (!receiver) return;
    QMetaObject::invokeMethod(
        receiver.data(), [done, certificate] { done(certificate); }, Qt::QueuedConnection);
  };
  const QUrl target(url);
  if (!engine || target.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 ||
      target.host().isEmpty()) {
    ServerCertificate none;
    none.error = QStringLiteral("not an https address");
    deliver(none);
    return;
  }
  HttpRequest request;
  // Scheme, host and port only: nothing of the path, and no login, goes anywhere.
  request.url = target
                    .adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery |
                              QUrl::RemoveFragment)
                    .toEncoded()
                    .toStdString() +
                "/";
  request.connectOnly = true;
  request.wantCertificates = true;
  request.freshConnection = true;
  request.deadlineMs = kProbeTimeoutMs;
  HttpCallbacks callbacks;
  callbacks.onEnd = [deliver](const HttpOutcome& outcome) {
    if (outcome.certificates.empty()) {
      ServerCertificate none;
      none.error = outcome.text.empty() ? QStringLiteral("the server showed no certificate")
                                        : QString::fromStdString(outcome.text);
      deliver(none);
      return;
    }
    deliver(certificateOf(outcome.certificates.front()));
  };
  // The engine is started from its own thread through post, so this call returns before any result
  // comes.
  engine->post([engine, request = std::move(request), callbacks = std::move(callbacks)] {
    engine->start(request, callbacks);
  });
}

} // namespace sdcb
