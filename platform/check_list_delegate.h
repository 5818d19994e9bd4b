#pragma once
// Draws one item of the file list: a tick box at the item's left edge, a small mark of whether
// the entry is in the download folder, and its text beside them, plain text for server entries
// and simple HTML for our own markup items.
#include "platform/check_list_model.h"

#include <QStyledItemDelegate>

namespace sdcb {

class CheckListDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // The drawn tick box of the item at option.rect.
  QRect checkBoxRect(const QStyleOptionViewItem& option) const;
  // Where a press counts as a press on the tick box: the item's full height, from its left
  // edge to just past the box, so that a press in the margin beside the box is not lost.
  QRect checkHitRect(const QStyleOptionViewItem& option) const;
  // Where the item's mark is drawn (see ItemMark).
  QRect markRect(const QStyleOptionViewItem& option) const;
  // Where the text is drawn.
  QRect textRect(const QStyleOptionViewItem& option) const;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  void paintMark(QPainter* painter, const QRect& rect, ItemMark mark) const;

  // The list toggles ticks itself, in its own order of events; the delegate never does.
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
};

} // namespace sdcb
