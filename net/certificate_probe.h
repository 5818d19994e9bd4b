#pragma once
// Looks at an https server's certificate without sending it anything: the TLS handshake alone,
// so that the user can decide whether to trust the box's own certificate before any login
// travels.
#include "net/http_engine.h"

#include <QObject>
#include <QString>

#include <functional>

namespace sdcb {

struct ServerCertificate {
  QString subject;
  QString validFrom;
  QString validUntil;
  QString pin;         // "sha256//BASE64": what the engine is told to accept from now on
  QString fingerprint; // the SHA-256 of the public key in hex pairs, as the user compares it
  QString error;       // not empty: the certificate could not be read
};

// The certificate of the server at url (only its scheme, host and port count). done runs on
// context's thread, once, unless context is gone by then.
void probeCertificate(HttpEngine* engine, const QString& url, QObject* context,
                      std::function<void(const ServerCertificate&)> done);

// The certificate as curl describes it (the fields of the server's own, first, certificate).
ServerCertificate certificateOf(const std::vector<std::pair<std::string, std::string>>& fields);

} // namespace sdcb
