#pragma once
// The items of the file list: texts in one buffer and ticks in a flat vector, so that a listing
// of a million entries costs a few allocations, not one object per entry.
#include "core/ledger/ledger_marks.h"
#include "core/listing/text_list.h"

#include <QAbstractListModel>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace sdcb {

// What a mark beside an item says: nothing known, new, already in the download folder, or failed
// the last time it was fetched.
using ItemMark = EntryMark;

class CheckListModel : public QAbstractListModel {
  Q_OBJECT
public:
  // The markup of an item added as our own HTML; an invalid QVariant for a plain item.
  static constexpr int HtmlRole = Qt::UserRole + 1;
  // The item's ItemMark, as an int.
  static constexpr int MarkRole = Qt::UserRole + 2;

  explicit CheckListModel(QObject* parent = nullptr);

  int count() const { return static_cast<int>(m_texts.size()); }
  const TextList& texts() const { return m_texts; }
  const std::vector<char>& ticks() const { return m_ticks; }
  bool isHtml(int row) const;
  bool checked(int row) const;

  void clear();
  // A server text: bytes shown as UTF-8 where they are valid UTF-8, else as Latin-1 (as the
  // downloader names the file), never read as markup.
  void addItem(std::string_view text);
  // Our own markup; kept in texts() as UTF-8.
  void addHtmlItem(const QString& html);
  // One reset for the whole fill; every item unticked.
  void setItems(TextList texts);

  // Out-of-range rows and unchanged states are ignored; returns whether a tick changed.
  bool setChecked(int row, bool on);
  // Lets `change` edit the ticks in place and reports the changed rows in one dataChanged.
  // The vector keeps its length whatever `change` does; any non-zero value counts as ticked.
  void updateTicks(const std::function<void(std::vector<char>&)>& change);

  // One mark per item (missing ones: None), and the reasons of failed items by row; one
  // dataChanged for all. Cleared with the items.
  void setMarks(std::vector<ItemMark> marks, std::unordered_map<int, QString> reasons);
  ItemMark mark(int row) const;
  // The mark as words, for the tooltip and assistive technology; empty for None.
  QString markText(int row) const;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
  QString displayText(int row) const;

  TextList m_texts;
  std::vector<char> m_ticks;
  std::vector<char> m_html;
  std::vector<ItemMark> m_marks;
  std::unordered_map<int, QString> m_reasons;
};

} // namespace sdcb
