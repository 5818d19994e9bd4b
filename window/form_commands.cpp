// Restart and System Info: one command each to the server, through a fetcher of its own so that
// neither disturbs a listing in progress.
#include "window/WEB_Unit.h"

#include "core/listing/page_lines.h"
#include "core/server/request_url.h"
#include "platform/edit_box.h"
#include "platform/memo.h"
#include "platform/picture_view.h"
#include "platform/web_browser.h"

using namespace sdcb;

namespace {

const QString kConfirmTitle = QStringLiteral("Bestätigen");
const QString kConfirmText = QStringLiteral("Das System jetzt neu starten, Dauer bis zu 60sec. ?");

QString fromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

WebBrowser* TForm1::commandFetcher(CommandKind kind) {
  WebBrowser*& fetcher = kind == CommandKind::Restart ? m_restartFetcher : m_infoFetcher;
  if (!fetcher) {
    fetcher = new WebBrowser(m_services.network, this);
    fetcher->setObjectName(kind == CommandKind::Restart ? QStringLiteral("RestartFetcher")
                                                        : QStringLiteral("InfoFetcher"));
    fetcher->hide();
  }
  return fetcher;
}

bool TForm1::sendCommand(CommandKind kind, std::string_view path, const QString& failure,
                         std::function<void(const QByteArray&)> done) {
  const CommandAddress command = commandAddress(IPURL_AdvEdit->text().toUtf8().toStdString(),
                                                User_AdvEdit->text().toUtf8().toStdString(),
                                                PW_AdvEdit->text().toUtf8().toStdString(), path);
  if (!command.error.empty()) {
    showError(QStringLiteral("%1: %2").arg(failure.arg(QStringLiteral("the server")),
                                           fromUtf8(command.error)));
    return false;
  }
  State.RequestUrl = QString::fromStdString(command.url);
  WebBrowser* fetcher = commandFetcher(kind);
  disconnect(fetcher, &WebBrowser::ProgressChange, this, nullptr);
  fetcher->setPinnedKey(trustedKey());
  fetcher->Navigate(QString::fromStdString(command.address),
                    WebBrowser::Login{User_AdvEdit->text(), PW_AdvEdit->text()});
  const int id = fetcher->navigationId();
  // Each command ends with its own reply; a newer command of the same kind replaces it.
  connect(fetcher, &WebBrowser::ProgressChange, this,
          [this, kind, fetcher, id, failure, path = std::string(path),
           done = std::move(done)](int progress, int max) {
            if (progress != max || fetcher->navigationId() != id) return;
            disconnect(fetcher, &WebBrowser::ProgressChange, this, nullptr);
            if (fetcher->failed() && fetcher->end() == HttpEnd::Untrusted &&
                trustServerKey(fetcher->lastAddress())) {
              // Nothing reached the server: the command goes now, once, with the trusted key.
              sendCommand(kind, path, failure, done);
              return;
            }
            if (fetcher->failed()) {
              showError(QStringLiteral("%1: %2").arg(failure.arg(fetcher->lastOrigin()),
                                                     fetcher->failureText()));
              return;
            }
            if (done) done(fetcher->documentSource());
          });
  return true;
}

void TForm1::Reboot_AdvGlowButtonClick() {
  // Nothing changes unless the user says yes; a sent restart changes nothing in the window.
  if (!m_services.confirm || !m_services.confirm(this, kConfirmTitle, kConfirmText)) return;
  sendCommand(CommandKind::Restart, kRestartPath,
              QStringLiteral("The restart of %1 could not be sent"), nullptr);
}

void TForm1::AdvGlowButton1Click() {
  // The memo shows nothing but this command's answer: an earlier page must not stand beside a
  // failure's error box.
  Memo1->showText(QString());
  Memo1->show();
  Memo1->raise();
  ImageEnView1->hide();
  // The page goes to the memo only; the file list and the stored listing stay as they are.
  sendCommand(CommandKind::SystemInfo, kSystemInfoPath,
              QStringLiteral("The system information of %1 could not be read"),
              [this](const QByteArray& page) {
                Memo1->showServerText(
                    pageBody(std::string_view(page.constData(), std::size_t(page.size()))));
              });
}
