// Download of the ticked files and the downloader's events.
#include "app/WEB_Unit.h"

#include "platform/check_list.h"
#include "platform/directory_edit.h"
#include "platform/edit_box.h"
#include "platform/glow_button.h"
#include "platform/html_check_box.h"
#include "platform/memo.h"
#include "platform/services.h"
#include "platform/web_copy.h"
#include "server/request_url.h"
#include "transfer/name_encoding.h"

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
  WebCopy1->Items.clear();
  WebCopy1->ShowDialog = true;
  // A second Download of the same ticks fetches only what is missing or incomplete.
  WebCopy1->SkipExisting = true;
  // The listing names the files: only card files of the mode shown, and never the program's
  // own files, which live beside it (the download folder starts out there).
  WebCopy1->RequiredExtension =
      AVIJPG_Checkbox->isChecked() ? QStringLiteral(".jpg") : QStringLiteral(".avi");
  WebCopy1->ProtectedPaths = programFiles(services().executablePath, settingsPath());
  const int n = HTMLCheckList1->count();
  for (State.ItemCursor = 0; State.ItemCursor < n; ++State.ItemCursor) {
    if (!HTMLCheckList1->checked(State.ItemCursor)) continue;
    WebCopy1->ProxyUserID = User_AdvEdit->text();
    WebCopy1->ProxyPassword = PW_AdvEdit->text();
    // The entry's bytes as the server listed them, escaped where a path must be: the server is
    // asked for exactly the file it named, whatever the encoding of its name.
    const std::string_view entry = HTMLCheckList1->texts()[std::size_t(State.ItemCursor)];
    WebCopyItem item;
    item.URL = QString::fromStdString(fileAddress(address, percentEncodePath(entry)));
    item.TargetDir = AdvDirectoryEdit1->text();
    WebCopy1->Items.append(item);
  }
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
