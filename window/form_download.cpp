// Download of the ticked files and the downloader's events.
#include "window/WEB_Unit.h"

#include "core/server/request_url.h"
#include "net/card_copy.h"
#include "platform/check_list.h"
#include "platform/directory_edit.h"
#include "platform/edit_box.h"
#include "platform/glow_button.h"
#include "platform/html_check_box.h"
#include "platform/memo.h"
#include "platform/services.h"
#include "platform/web_copy.h"

#include <QCoreApplication>
#include <QGuiApplication>

using namespace sdcb;

void TForm1::Download_AdvGlowButtonClick() {
  const std::string address = IPURL_AdvEdit->text().toUtf8().toStdString();
  if (const ServerAddress typed = parseServerAddress(address); !typed.error.empty()) {
    // The address was changed after the listing: nothing goes to a scheme we do not speak.
    showError(QStringLiteral("The files could not be downloaded: %1")
                  .arg(QString::fromStdString(typed.error)));
    return;
  }
  Reboot_AdvGlowButton->setEnabled(false);
  State.FileDone = false;
  State.CopyCancelled = false;
  Memo1->hide();
  WebCopy1->ShowDialog = true;
  std::vector<std::string_view> ticked;
  const int n = HTMLCheckList1->count();
  for (State.ItemCursor = 0; State.ItemCursor < n; ++State.ItemCursor) {
    if (HTMLCheckList1->checked(State.ItemCursor))
      ticked.push_back(HTMLCheckList1->texts()[std::size_t(State.ItemCursor)]);
  }
  // The download folder starts out beside the program, whose own files no card file replaces.
  CardCopy copy =
      cardCopy({address, User_AdvEdit->text(), PW_AdvEdit->text(), AdvDirectoryEdit1->text(),
                AVIJPG_Checkbox->isChecked() ? ListingMode::Jpg : ListingMode::Avi,
                services().executablePath, settingsPath()},
               ticked, &HTMLCheckList1->texts());
  applyTransferSettings(copy.settings);
  WebCopy1->setCopy(copy.items, copy.settings);
  m_downloadCopies.insert(WebCopy1->ThreadExecute());
}

void TForm1::WebCopy1FileDone(int /*copyId*/, int /*idx*/) {
  State.FileDone = true;
}

void TForm1::WebCopy1CopyDone(int copyId, const WebCopyResult& result) {
  Reboot_AdvGlowButton->setEnabled(true);
  // Only a Download tells about failed files; the preview's fetches stay quiet.
  if (!m_downloadCopies.remove(copyId)) return;
  const auto there = result.alreadyThere.size();
  const QString thereText =
      there == 0
          ? QString()
          : QStringLiteral("%1 of %2 files were already there and were not downloaded again.")
                .arg(there)
                .arg(result.total);
  if (result.failures.isEmpty()) {
    // Fewer new files than ticked, and no box would say why: a plain message, not an error.
    if (there > 0) m_services.message(this, thereText);
    return;
  }
  QString text = QStringLiteral("%1 of %2 files were not downloaded:")
                     .arg(result.failures.size())
                     .arg(result.total);
  constexpr int shown = 20;
  for (int i = 0; i < result.failures.size() && i < shown; ++i)
    text += QStringLiteral("\n%1: %2").arg(result.failures[i].fileName, result.failures[i].reason);
  if (result.failures.size() > shown)
    text += QStringLiteral("\n... and %1 more").arg(result.failures.size() - shown);
  if (there > 0) text += QStringLiteral("\n\n") + thereText;
  showError(text);
}

void TForm1::WebCopy1CopyCancel(int /*copyId*/) {
  State.FileDone = true;
  State.CopyCancelled = true;
  while (QGuiApplication::overrideCursor())
    QGuiApplication::restoreOverrideCursor();
  QCoreApplication::processEvents();
}
