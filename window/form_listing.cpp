// "check SD", the page capture when the listing has loaded, the mode switch and the camera boxes.
#include "window/WEB_Unit.h"

#include "core/listing/listing_parser.h"
#include "core/listing/page_lines.h"
#include "core/listing/progress_rule.h"
#include "core/server/request_url.h"
#include "platform/check_list.h"
#include "platform/edit_box.h"
#include "platform/glow_button.h"
#include "platform/html_check_box.h"
#include "platform/memo.h"
#include "platform/picture_view.h"
#include "platform/progress_bar.h"
#include "platform/web_browser.h"
#include "platform/web_copy.h"
#include "window/off_window_thread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>

#include <thread>

using namespace sdcb;

namespace {
std::string utf8(const QString& text) {
  return text.toUtf8().toStdString();
}

} // namespace

void TForm1::Show_AdvGlowButtonClick() {
  const CommandAddress command =
      commandAddress(utf8(IPURL_AdvEdit->text()), utf8(User_AdvEdit->text()),
                     utf8(PW_AdvEdit->text()), kStoragePath);
  if (!command.error.empty()) {
    // Nothing is sent to an address we cannot trust with the login; the list stays as it is.
    showError(QStringLiteral("The SD card could not be listed: %1")
                  .arg(QString::fromUtf8(command.error.data(), qsizetype(command.error.size()))));
    return;
  }
  Memo1->setCursor(Qt::WaitCursor);
  Memo1->hide();
  HTMLCheckList1->setCursorShape(Qt::WaitCursor);
  ImageEnView1->hide();
  Download_AdvGlowButton->setEnabled(false);
  Play_AdvGlowButton->setEnabled(false);
  Reboot_AdvGlowButton->setEnabled(false);
  HTMLCheckList1->clear();
  HTMLCheckList1->addHtmlItem(QStringLiteral("<b><u>search files on sd card </u></b>..."));
  WebCopy1->ProxyUserID = User_AdvEdit->text();
  WebCopy1->ProxyPassword = PW_AdvEdit->text();
  State.RequestUrl = QString::fromStdString(command.url);
  // Only the latest "check SD" counts: a new navigation abandons the one before.
  WebBrowser1->setPinnedKey(trustedKey());
  // The page is parsed while it arrives, for the mode and cameras as they are now; a change
  // before it has come makes the window parse it again.
  WebBrowser1->setListing(listingRequest(true));
  WebBrowser1->Navigate(QString::fromStdString(command.address),
                        WebBrowser::Login{User_AdvEdit->text(), PW_AdvEdit->text()});
  m_listingNavigation = WebBrowser1->navigationId();
  m_listingPending = true;
}

void TForm1::WebBrowser1ProgressChange(int Progress, int ProgressMax) {
  AdvProgress1->setPosition(progressBarPosition(Progress));
  if (!isCompletion(Progress, ProgressMax)) return;
  AdvProgress1->setPosition(0);
  // Only the page of the pending storage request is captured; other pages leave the list alone.
  if (!m_listingPending || WebBrowser1->navigationId() != m_listingNavigation) return;
  m_listingPending = false;

  State.FileDone = false;
  HTMLCheckList1->clear();
  if (WebBrowser1->failed()) {
    // A failed listing must not look like an empty card, nor let the mode switch bring back
    // the files of an older page.
    Memo1->clearPage();
    SelectAll_CheckBox->setCaption(QString::fromStdString(countCaption(0)));
    SelectAll_CheckBox->setChecked(false);
    vonbis_checkbox->setChecked(false);
    HTMLCheckList1->setCursorShape(Qt::PointingHandCursor);
    Memo1->setCursor(Qt::PointingHandCursor);
    if (WebBrowser1->end() == HttpEnd::Untrusted && trustServerKey(WebBrowser1->lastAddress())) {
      // The same listing again, now with the key the user trusts; nothing went out before.
      Show_AdvGlowButtonClick();
      return;
    }
    const QString server = WebBrowser1->lastOrigin();
    showError(QStringLiteral("The SD card of %1 could not be listed: %2")
                  .arg(server, WebBrowser1->failureText()));
    return;
  }
  // The memo holds the raw page buffer; nothing but the next capture replaces it.
  Memo1->setPage(WebBrowser1->takeDocumentSource());
  if (!ParseListing(true, WebBrowser1->takeListing())) return;
  Memo1->setCursor(Qt::PointingHandCursor);
  HTMLCheckList1->setCursorShape(Qt::PointingHandCursor);
  if (HTMLCheckList1->count() > 0) Reboot_AdvGlowButton->setEnabled(true);
  QCoreApplication::processEvents();
}

ListingRequest TForm1::listingRequest(bool storageRule) const {
  ListingRequest request;
  request.mode = AVIJPG_Checkbox->isChecked() ? ListingMode::Jpg : ListingMode::Avi;
  request.cameras = {Cam0_CheckBox->isChecked(), Cam1_CheckBox->isChecked(),
                     Cam2_CheckBox->isChecked(), Cam3_CheckBox->isChecked()};
  request.storageRule = storageRule;
  const QByteArray label = Label1->text().toLatin1();
  request.label.assign(label.constData(), std::size_t(label.size()));
  return request;
}

bool TForm1::ParseListing(bool storageRule, std::optional<StreamedListing> streamed) {
  const ListingRequest request = listingRequest(storageRule);
  const int pass = ++m_parsePass;
  ListingResult result;
  if (streamed && streamed->request == request) {
    // Parsed while the page arrived, for what is asked now: nothing is left to do.
    result = std::move(streamed->result);
  } else {
    // A page of a million lines takes a good part of a second to walk: not on the window
    // thread. The window goes on meanwhile and may capture a newer page; the parse holds its
    // own share of the page's bytes, so that they outlive their place in the memo.
    result = offWindowThread([&, page = Memo1->page()] {
      if (m_parseStarted) m_parseStarted();
      return parseListing(pageBody(std::string_view(page.constData(), std::size_t(page.size()))),
                          request.mode, request.cameras, storageRule, request.label);
    });
  }
  // A newer pass, begun while this one ran, has filled the list from a newer page: this result
  // describes a page that is gone.
  if (pass != m_parsePass) return false;
  HTMLCheckList1->setItems(std::move(result.entries));
  // A refilled list has nothing ticked: the boxes and buttons that speak of ticks say so.
  SelectAll_CheckBox->setChecked(false);
  vonbis_checkbox->setChecked(false);
  updateTransferButtons();
  if (storageRule)
    setLabel1Caption(QString::fromLatin1(result.label.data(), qsizetype(result.label.size())));
  if (!result.error.empty()) {
    showError(QString::fromLatin1(result.error.data(), qsizetype(result.error.size())));
    return false;
  }
  SelectAll_CheckBox->setCaption(
      QString::fromStdString(countCaption(std::size_t(HTMLCheckList1->count()))));
  // The marks follow once the full list is on screen, unless a newer listing came meanwhile.
  QTimer::singleShot(0, this, [this, pass] {
    if (pass == m_parsePass) showLedgerMarks();
  });
  return true;
}

void TForm1::AVIJPG_CheckboxClick() {
  const bool jpg = AVIJPG_Checkbox->isChecked();
  Play_AdvGlowButton->setText(jpg ? QStringLiteral("Show JPG") : QStringLiteral("Play AVI"));
  AVIJPG_Checkbox->setCaption(jpg ? QStringLiteral("JPG") : QStringLiteral("AVI"));
  // The picture view belongs to JPG mode: "next" never fetches a recording as a snapshot.
  ImageEnView1->hide();
  if (!Memo1->hasLines()) return;
  AdvProgress1->setPosition(0);
  HTMLCheckList1->clear();
  State.FileDone = false;
  if (!ParseListing(false)) return;
  Memo1->setCursor(Qt::PointingHandCursor);
  HTMLCheckList1->setCursorShape(Qt::PointingHandCursor);
  QCoreApplication::processEvents();
}

void TForm1::Cam0_CheckBoxClick() {
  // At least one camera stays ticked; the new choice counts from the next pass.
  if (!Cam0_CheckBox->isChecked() && !Cam1_CheckBox->isChecked() && !Cam2_CheckBox->isChecked() &&
      !Cam3_CheckBox->isChecked())
    Cam0_CheckBox->setChecked(true);
}
