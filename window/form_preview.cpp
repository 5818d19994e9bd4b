// Preview: Play fetches each ticked recording into the preview file and opens it with the
// desktop's application for it, one after the other; in JPG mode it shows the first ticked
// snapshot in the window, and "next" the following ones.
#include "window/WEB_Unit.h"

#include "core/server/request_url.h"
#include "core/transfer/name_encoding.h"
#include "core/transfer/target_name.h"
#include "platform/check_list.h"
#include "platform/edit_box.h"
#include "platform/error_box.h"
#include "platform/glow_button.h"
#include "platform/html_check_box.h"
#include "platform/memo.h"
#include "platform/picture_view.h"
#include "platform/web_copy.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QImageReader>
#include <QTemporaryFile>

using namespace sdcb;

namespace {

// A program that hands the file to an instance already running ends about at once; waiting
// for it tells nothing about when the user is done with the recording.
constexpr qint64 kEndedAtOnceMs = 2000;
constexpr int kFailuresShown = 20;

QString previewName(bool jpg) {
  return jpg ? QStringLiteral("Grandstream.jpg") : QStringLiteral("Grandstream.avi");
}

// The entry's file name as the user knows it from the list.
QString shownName(std::string_view entry) {
  const std::string name = visibleText(lastSegment(entry));
  return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

// The next ticked item after `after`, wrapping to position 0; every position is looked at once,
// `after` itself last. -1 when nothing is ticked.
int nextTicked(const CheckList& list, int after) {
  const int n = list.count();
  if (n == 0) return -1;
  int at = after >= 0 && after < n ? after : n - 1;
  for (int step = 0; step < n; ++step) {
    at = (at + 1) % n;
    if (list.checked(at)) return at;
  }
  return -1;
}

} // namespace

TForm1::PreviewFetch TForm1::fetchPreview(int row, bool jpg) {
  PreviewFetch fetch;
  const std::string address = IPURL_AdvEdit->text().toUtf8().toStdString();
  const std::string_view entry = HTMLCheckList1->texts()[std::size_t(row)];
  fetch.name = shownName(entry);
  WebCopy1->ShowDialog = true;
  // The preview file is always the one just asked for, whatever lies there from the last one.
  WebCopy1->SkipExisting = false;
  WebCopy1->ProxyUserID = User_AdvEdit->text();
  WebCopy1->ProxyPassword = PW_AdvEdit->text();
  CopySettings transfer;
  applyTransferSettings(transfer);
  WebCopy1->Connections = 1;
  WebCopy1->MaxRate = transfer.maxBytesPerSecond;
  WebCopy1->PinnedKey = transfer.pinnedKey;
  WebCopy1->RequiredExtension = jpg ? QStringLiteral(".jpg") : QStringLiteral(".avi");
  WebCopy1->Items.clear();
  WebCopyItem item;
  item.URL = QString::fromStdString(fileAddress(address, percentEncodePath(entry)));
  item.TargetDir = State.ProgramDir;
  item.TargetFilename = previewName(jpg);
  WebCopy1->Items.append(item);

  // The wait ends with this very copy, whatever other copies or listings do meanwhile.
  QEventLoop wait;
  bool ended = false;
  int copyId = 0;
  const auto connection =
      connect(WebCopy1, &WebCopy::OnCopyDone, &wait, [&](int id, const WebCopyResult& result) {
        if (id != copyId) return;
        ended = true;
        fetch.cancelled = result.cancelled;
        if (!result.failures.isEmpty()) fetch.reason = result.failures.first().reason;
        fetch.ok = !result.cancelled && result.failures.isEmpty();
        wait.quit();
      });
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  copyId = WebCopy1->ThreadExecute();
  wait.exec();
  disconnect(connection);
  if (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
  if (!ended) {
    // The application is quitting under the wait: the copy stops here.
    WebCopy1->cancelCopy(copyId);
    fetch.cancelled = true;
  }
  return fetch;
}

bool TForm1::previewFolderWritable() {
  QTemporaryFile probe(State.ProgramDir + QStringLiteral(".sdcb-preview-XXXXXX"));
  if (probe.open()) return true;
  showError(QStringLiteral("The preview file cannot be written into %1: %2")
                .arg(State.ProgramDir, probe.errorString()));
  return false;
}

bool TForm1::showSnapshot(const QString& path, QString* why) {
  QImageReader reader(path);
  reader.setAutoTransform(true);
  const QImage picture = reader.read();
  if (picture.isNull()) {
    // The view keeps what it showed: an unreadable file is no new snapshot.
    *why = QStringLiteral("not a picture (%1)").arg(reader.errorString());
    return false;
  }
  ImageEnView1->setPicture(picture);
  ImageEnView1->show();
  ImageEnView1->raise();
  ImageEnView1->repaint();
  return true;
}

void TForm1::Play_AdvGlowButtonClick() {
  if (m_previewRunning) return; // one preview at a time; its own wait keeps the window usable
  State.FileDone = false;
  State.CopyCancelled = false;
  Memo1->hide();
  const bool jpg = AVIJPG_Checkbox->isChecked();
  if (!previewFolderWritable()) return;
  m_previewRunning = true;
  const int generation = m_listGeneration;
  const QString previewPath = State.ProgramDir + previewName(jpg);

  QList<WebCopyFailure> failures;
  int fetched = 0;
  const int n = HTMLCheckList1->count();
  for (int i = 0; i < n; ++i) {
    // A new listing or a mode switch ends the loop; no position of the old list is read.
    if (generation != m_listGeneration || m_closing) break;
    if (!HTMLCheckList1->checked(i)) continue;
    State.CurrentItem = i;
    ++fetched;
    const PreviewFetch fetch = fetchPreview(i, jpg);
    if (fetch.cancelled || m_closing) break;
    if (!fetch.ok) {
      // Nothing is opened: the preview file, if any, is an older one.
      failures.append({i, fetch.name, fetch.reason});
      if (jpg) break;
      continue;
    }
    if (jpg) {
      QString why;
      if (!showSnapshot(previewPath, &why)) failures.append({i, fetch.name, why});
      break; // one snapshot per Play; "next" shows the others
    }
    const ShellOpenResult opened = m_services.openFileAndWait
                                       ? m_services.openFileAndWait(previewPath)
                                       : ShellOpenResult{QStringLiteral("no application"), 0};
    if (m_closing) break;
    if (!opened.error.isEmpty()) {
      if (m_services.message)
        m_services.message(this, QStringLiteral("%1 could not be played: %2")
                                     .arg(fetch.name, withFullStop(opened.error)));
      continue;
    }
    const bool more = generation == m_listGeneration && nextTicked(*HTMLCheckList1, i) > i;
    if (more && opened.runMs < kEndedAtOnceMs && m_services.askContinue &&
        !m_services.askContinue(this, QStringLiteral("Continue with the next recording?")))
      break;
  }
  m_previewRunning = false;
  if (failures.isEmpty() || m_closing) return;
  QString text =
      QStringLiteral("%1 of %2 files could not be previewed:").arg(failures.size()).arg(fetched);
  for (int i = 0; i < failures.size() && i < kFailuresShown; ++i)
    text += QStringLiteral("\n%1: %2").arg(failures[i].fileName, failures[i].reason);
  if (failures.size() > kFailuresShown)
    text += QStringLiteral("\n... and %1 more").arg(failures.size() - kFailuresShown);
  showError(text);
}

void TForm1::Next_AdvGlowButtonClick() {
  if (m_previewRunning) return;
  // The picture view follows the mode: no recording is ever fetched as a snapshot.
  if (!AVIJPG_Checkbox->isChecked()) {
    ImageEnView1->hide();
    return;
  }
  const int found = nextTicked(*HTMLCheckList1, State.CurrentItem);
  if (found < 0) return;
  if (!previewFolderWritable()) return;
  State.CurrentItem = found;
  m_previewRunning = true;
  const PreviewFetch fetch = fetchPreview(found, true);
  m_previewRunning = false;
  if (fetch.cancelled || m_closing) return;
  QString why = fetch.reason;
  if (fetch.ok && showSnapshot(State.ProgramDir + previewName(true), &why)) return;
  showError(QStringLiteral("%1 could not be shown: %2").arg(fetch.name, why));
}
