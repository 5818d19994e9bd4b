#pragma once
// The file list: a check list of many items with one tick box each, and a fixed order of
// events for presses and the Space key that the window's handlers build on.
//
// A left press over an item makes it current, then emits MouseDown, then - only when the press
// fell on the item's tick box and no MouseDown handler called skipPendingToggle() - toggles the
// tick and emits CheckClick. A left press where there is no item does nothing at all. Other
// buttons emit MouseDown (making the item under them current, if any) and toggle nothing.
// Space toggles the current item and emits CheckClick. A double click counts as its first
// press only: its second press emits nothing and toggles nothing. Ticks set from code never
// emit CheckClick.
#include "core/listing/text_list.h"
#include "platform/check_list_model.h"

#include <QListView>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace sdcb {

class CheckListDelegate;
class CheckListModel;

class CheckList : public QListView {
  Q_OBJECT
public:
  explicit CheckList(QWidget* parent = nullptr);

  int count() const;
  void clear();
  // Server text: bytes shown as UTF-8 where valid, else as Latin-1; plain text, never markup.
  void addItem(std::string_view text);
  // Our own markup item, drawn as simple HTML.
  void addHtmlItem(const QString& html);
  // Bulk fill: one model reset, all unticked.
  void setItems(TextList texts);
  // One text per item; an HTML item's text is its markup in UTF-8.
  const TextList& texts() const;
  const std::vector<char>& ticks() const;

  bool checked(int i) const;
  // Raises nothing and repaints that row; out-of-range indexes are ignored.
  void setChecked(int i, bool on);
  // One repaint for the whole change; raises nothing.
  void updateTicks(const std::function<void(std::vector<char>&)>& change);
  void CheckAll();
  void UnCheckAll();

  // Marks beside the items (see ItemMark), reasons for failed ones by row; cleared with the
  // items. One repaint; raises nothing.
  void setMarks(std::vector<ItemMark> marks, std::unordered_map<int, QString> reasons = {});
  ItemMark mark(int row) const;
  // The current item, -1 for none.
  int ItemIndex() const;
  void setItemIndex(int index);

  // The cursor shown over the items.
  void setCursorShape(Qt::CursorShape shape);
  Qt::CursorShape cursorShape() const;

  // Makes the item current and toggles its tick as the Space key does, with CheckClick; for
  // assistive technology's "Toggle". Out-of-range rows are ignored.
  void toggleItem(int row);

  // Called from a MouseDown handler: the press in progress toggles no tick.
  void skipPendingToggle();

  // Where the item's tick box is drawn, in viewport coordinates; empty for no such item.
  QRect checkBoxRect(int index) const;
  // Places every item first when a long list is still being placed.
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

signals:
  // pos is in the viewport's coordinates.
  void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
  void CheckClick(int index);

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void settleLayout();
  QStyleOptionViewItem itemOption(const QModelIndex& index) const;
  void toggleAndReport(int row);

  CheckListModel* m_model = nullptr;
  CheckListDelegate* m_delegate = nullptr;
  bool m_skipToggle = false;
};

} // namespace sdcb
