#pragma once
// Self-signed certificates for tests of HTTPS against videoserver-sim, made with the openssl
// command-line tool.
#include <QByteArray>
#include <QString>
#include <QStringList>

struct TlsCertificate {
  QString certFile; // PEM
  QString keyFile;  // PEM, unencrypted
  // The certificate's public key as curl pins it: "sha256//" and the base64 of the SHA-256 of
  // the key's DER form.
  QByteArray pin;
  QString error; // empty when the files and the pin are there

  bool ok() const { return error.isEmpty(); }
  // The simulator's switches that make it serve HTTPS with this certificate.
  QStringList simArgs() const { return {"--tls-cert", certFile, "--tls-key", keyFile}; }
};

// Writes dir/cert.pem and dir/key.pem: an EC P-256 key and a certificate for commonName that
// also names 127.0.0.1 (subjectAltName), valid from now for 30 days.
TlsCertificate makeSelfSignedCertificate(const QString& dir, const QString& commonName);
