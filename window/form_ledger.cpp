// What the download folder's ledger says of the listed entries: the marks beside them, and the
// list's context menu that ticks the new ones.
#include "window/WEB_Unit.h"

#include "core/ledger/ledger_marks.h"
#include "core/server/request_url.h"
#include "core/transfer/name_encoding.h"
#include "net/path_names.h"
#include "platform/check_list.h"
#include "platform/directory_edit.h"
#include "platform/edit_box.h"
#include "window/off_window_thread.h"

#include <QMenu>

using namespace sdcb;

void TForm1::showLedgerMarks() {
  const std::string server = serverOrigin(IPURL_AdvEdit->text().toUtf8().toStdString());
  if (HTMLCheckList1->count() == 0 || server.empty()) return;
  const std::filesystem::path folder = localPath(AdvDirectoryEdit1->text());
  const TextList& entries = HTMLCheckList1->texts();
  // A million entries take a good part of a second to look up: not on the window thread.
  LedgerMarks found = offWindowThread([&] { return ledgerMarks(folder, server, entries); });
  std::unordered_map<int, QString> reasons;
  for (const auto& [row, reason] : found.reasons)
    reasons.emplace(static_cast<int>(row), QString::fromStdString(visibleText(reason)));
  HTMLCheckList1->setMarks(std::move(found.marks), std::move(reasons));
  if (!found.notice.empty()) m_services.message(this, QString::fromStdString(found.notice));
}

void TForm1::HTMLCheckList1ContextMenu(const QPoint& pos) {
  if (HTMLCheckList1->count() == 0) return;
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("ListMenu"));
  QAction* tickNew = menu.addAction(QStringLiteral("Tick the new files only"));
  tickNew->setObjectName(QStringLiteral("TickNew_Action"));
  connect(tickNew, &QAction::triggered, this, &TForm1::tickNewEntries);
  menu.exec(HTMLCheckList1->viewport()->mapToGlobal(pos));
}

void TForm1::tickNewEntries() {
  HTMLCheckList1->updateTicks([&](std::vector<char>& ticks) {
    for (std::size_t i = 0; i < ticks.size(); ++i)
      ticks[i] = HTMLCheckList1->mark(static_cast<int>(i)) == ItemMark::New ? 1 : 0;
  });
  updateTransferButtons();
}
