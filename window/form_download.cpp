// Download of the ticked files and the downloader's events.
#include "window/WEB_Unit.h"

#include "core/server/request_url.h"
#include "net/card_copy.h"
#include "net/folder_lock.h"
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
  // One download into a folder at a time, this window's or another's.
  std::unique_ptr<FolderLock> lock;
  if (!ticked.empty()) {
    QString why;
    lock = FolderLock::take(AdvDirectoryEdit1->text(), &why);
    if (!lock) {
      Reboot_AdvGlowButton->setEnabled(true);
      showError(QStringLiteral("The files could not be downloaded: %1").arg(why));
      return;
    }
  }
  CardCopy copy =
      cardCopy({address, User_AdvEdit->text(), PW_AdvEdit->text(), AdvDirectoryEdit1->text(),
                AVIJPG_Checkbox->isChecked() ? ListingMode::Jpg : ListingMode::Avi,
                services().executablePath, settingsPath()},
               ticked, &HTMLCheckList1->texts());
  applyTransferSettings(copy.settings);
  WebCopy1->setCopy(copy.items, copy.settings);
  const int copyId = WebCopy1->ThreadExecute();
  m_downloadCopies.insert(copyId);
  if (lock) m_folderLocks[copyId] = std::move(lock);
}

void TForm1::WebCopy1FileDone(int /*copyId*/, int /*idx*/) {
  State.FileDone = true;
}

void TForm1::WebCopy1CopyDone(int copyId, const WebCopyResult& result) {
  Reboot_AdvGlowButton->setEnabled(true);
  // Only a Download tells about failed files; the preview's fetches stay quiet.
  if (!m_downloadCopies.remove(copyId)) return;
  m_folderLocks.erase(copyId);
  showLedgerMarks();
  // The folder's ledger had to be started anew (told once, beside what the copy did).
  const QString notices = result.notices.join(QLatin1Char('\n'));
  const auto there = result.alreadyThere.size();
  const QString thereText =
      there == 0
          ? QString()
          : QStringLiteral("%1 of %2 files were already there and were not downloaded again.")
                .arg(there)
                .arg(result.total);
  if (result.failures.isEmpty()) {
    // Fewer new files than ticked, and no box would say why: a plain message, not an error.
    if (there > 0 || !notices.isEmpty())
      m_services.message(this, thereText.isEmpty() ? notices
                               : notices.isEmpty() ? thereText
                                                   : thereText + QStringLiteral("\n\n") + notices);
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
  if (!notices.isEmpty()) text += QStringLiteral("\n\n") + notices;
  showError(text);
}

void TForm1::WebCopy1CopyCancel(int /*copyId*/) {
  State.FileDone = true;
  State.CopyCancelled = true;
  while (QGuiApplication::overrideCursor())
    QGuiApplication::restoreOverrideCursor();
  QCoreApplication::processEvents();
}
