#pragma once
// The items of the file list: texts in one buffer and ticks in a flat vector, so that a listing
// of a million entries costs a few allocations, not one object per entry.
#include "core/listing/text_list.h"

#include <QAbstractListModel>
#include <functional>
#include <string>
#include <vector>

namespace sdcb {

class CheckListModel : public QAbstractListModel {
  Q_OBJECT
public:
  // The markup of an item added as our own HTML; an invalid QVariant for a plain item.
  static constexpr int HtmlRole = Qt::UserRole + 1;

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

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
  QString displayText(int row) const;

  TextList m_texts;
  std::vector<char> m_ticks;
  std::vector<char> m_html;
};

} // namespace sdcb
