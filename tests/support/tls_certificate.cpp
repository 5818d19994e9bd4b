/*
 * Makes a throwaway certificate with two runs of the openssl tool and derives the pin that curl
 * compares against. The first run writes key and certificate into dir; the second prints the
 * certificate's public key as PEM, whose base64 body is decoded and hashed. Each failure stops at
 * its step and leaves the reason in the returned error, with the file paths already set.
 */
#include "support/tls_certificate.h"

#include "support/native_process.h"
#include <QCryptographicHash>
#include <QDir>

#include <optional>

namespace {

constexpr int kOpensslTimeoutMs = 60'000;

// Runs openssl with args; its standard output, or nullopt with why in error.
std::optional<QByteArray> runOpenssl(const QStringList& args, QString& error) {
  NativeProcess openssl;
  openssl.start("openssl", args);
  // Not finishing within the limit, a crash and a non-zero exit code all count as failure; the
  // tool's error output is added to the reason.
  if (!openssl.waitForFinished(kOpensslTimeoutMs) || openssl.exitStatus() != QProcess::NormalExit ||
      openssl.exitCode() != 0) {
    error = "openssl " + args.join(' ') + " failed: " + openssl.errorString() + " " +
            QString::fromLocal8Bit(openssl.readAllStandardError());
    return std::nullopt;
  }
  return openssl.readAllStandardOutput();
}

// The DER bytes of the one PEM block in pem, or empty when there is none.
QByteArray pemBody(const QByteArray& pem) {
  QByteArray base64;
  bool inside = false;
  for (const QByteArray& line : pem.split('\n')) {
    const QByteArray trimmed = line.trimmed();
    // Lines before the first BEGIN marker are skipped and reading stops at the first END, so only
    // the first block counts when pem holds several.
    if (trimmed.startsWith("-----BEGIN ")) {
      inside = true;
    } else if (trimmed.startsWith("-----END ")) {
      break;
    } else if (inside) {
      base64 += trimmed;
    }
  }
  return QByteArray::fromBase64(base64);
}

} // namespace

TlsCertificate makeSelfSignedCertificate(const QString& dir, const QString& commonName) {
  TlsCertificate made;
  if (!QDir().mkpath(dir)) {
    made.error = "cannot create " + dir;
    return made;
  }
  made.certFile = QDir(dir).filePath("cert.pem");
  made.keyFile = QDir(dir).filePath("key.pem");
  const QStringList request{"req",         "-x509",
                            "-newkey",     "ec",
                            "-pkeyopt",    "ec_paramgen_curve:prime256v1",
                            "-nodes",      "-keyout",
                            made.keyFile,  "-out",
                            made.certFile, "-days",
                            "30",          "-utf8",
                            "-subj",       "/CN=" + commonName,
                            "-addext",     "subjectAltName=IP:127.0.0.1"};
  // Only the presence of output is checked here; the first run's standard output itself is not
  // used.
  if (!runOpenssl(request, made.error)) return made;
  const auto publicKey =
      runOpenssl({"x509", "-pubkey", "-noout", "-in", made.certFile}, made.error);
  if (!publicKey) return made;
  // The PEM public key's body is the DER SubjectPublicKeyInfo that curl hashes.
  const QByteArray der = pemBody(*publicKey);
  if (der.isEmpty()) {
    made.error = "openssl printed no public key for " + made.certFile;
    return made;
  }
  // e.g. the 91-byte DER key of a P-256 certificate hashes to 32 bytes, which base64 writes as 44
  // characters after "sha256//".
  made.pin = "sha256//" + QCryptographicHash::hash(der, QCryptographicHash::Sha256).toBase64();
  return made;
}
