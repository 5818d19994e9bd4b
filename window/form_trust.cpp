// The box's own https certificate: shown to the user once, and its key trusted from then on when
// the user says so.
#include "window/WEB_Unit.h"

#include "net/certificate_probe.h"
#include "net/copy_transfer.h"
#include "platform/visible_text.h"

#include <QEventLoop>
#include <QUrl>

#include <optional>

using namespace sdcb;

namespace {

const QString kTrustTitle = QStringLiteral("Unknown certificate");

// Scheme, host and port: what the question names of the address.
QString originOf(const QString& address) {
  return QUrl(address)
      .adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
      .toString();
}

// The certificate's own words come from the server: shown as plain text, escaped where a
// character would change how the text reads.
QString shown(const QString& text) {
  return visibleQText(text.toUtf8());
}

} // namespace

bool TForm1::trustServerKey(const QString& address) {
  std::optional<ServerCertificate> probed;
  QEventLoop wait;
  probeCertificate(m_services.network, address, &wait, [&](const ServerCertificate& certificate) {
    probed = certificate;
    wait.quit();
  });
  if (!probed) wait.exec(QEventLoop::ExcludeUserInputEvents);
  const QString origin = originOf(address);
  if (!probed || !probed->error.isEmpty()) {
    showError(QStringLiteral("The certificate of %1 could not be read: %2")
                  .arg(origin, probed ? probed->error : QString()));
    return false;
  }
  const QString question =
      QStringLiteral("The server %1 shows a certificate that this computer does not trust.\n\n"
                     "Subject: %2\nValid from: %3\nValid until: %4\n"
                     "SHA-256 fingerprint of its key:\n%5\n\n"
                     "Compare the fingerprint with the one your video server shows. Trust this "
                     "key for the server from now on? No other key will be accepted then.")
          .arg(origin, shown(probed->subject), shown(probed->validFrom), shown(probed->validUntil),
               probed->fingerprint);
  if (!m_services.confirm || !m_services.confirm(this, kTrustTitle, question)) return false;
  return setTrustedKey(probed->pin);
}

void TForm1::applyTransferSettings(CopySettings& settings) const {
  settings.connections = connections();
  settings.maxBytesPerSecond = qint64(maxRateKBps()) * 1024;
  settings.pinnedKey = trustedKey();
}
