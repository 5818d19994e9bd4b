/*
 * Shows assistive technology HtmlCheckBox and CheckList, which paint in their own way. A factory,
 * installed once, returns an interface for either class. The check box's interface names it by its
 * caption and turns Toggle and Press into a click. The list's interface exposes each row as a
 * child item that is made when first asked for. Items are registered with QAccessible and their
 * ids cached by row. When the model resets or gains or loses rows, the cache is emptied and those
 * interfaces are deleted, because the rows have shifted.
 */
#include "platform/accessible.h"

#include "platform/check_list.h"
#include "platform/html_check_box.h"

#include <QAbstractItemModel>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWindow>

#include <memory>

namespace sdcb {

namespace {

// A check box whose caption is markup: its name is the plain caption, and Toggle clicks it.
class AccessibleHtmlCheckBox : public QAccessibleWidget {
public:
  explicit AccessibleHtmlCheckBox(HtmlCheckBox* box)
      : QAccessibleWidget(box, QAccessible::CheckBox) {}

  HtmlCheckBox* box() const { return static_cast<HtmlCheckBox*>(widget()); }

  QString text(QAccessible::Text t) const override {
    // An accessible name set on the box wins; the caption is used only when there is none.
    if (t == QAccessible::Name && box()->accessibleName().isEmpty()) {
      QString plain = box()->text();
      // A doubled ampersand becomes a single one, e.g. "Fish && Chips" gives "Fish & Chips".
      return plain.replace(QStringLiteral("&&"), QStringLiteral("&"));
    }
    return QAccessibleWidget::text(t);
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.checkable = true;
    s.checked = box()->isChecked();
    return s;
  }

  QStringList actionNames() const override {
    return QStringList{toggleAction(), pressAction()} + QAccessibleWidget::actionNames();
  }

  void doAction(const QString& name) override {
    if (name == toggleAction() || name == pressAction()) {
      // A click, so that the box's handler runs as for the mouse or the keyboard.
      if (box()->isEnabled()) box()->click();
      return;
    }
    QAccessibleWidget::doAction(name);
  }
};

// One item of the file list. Toggle ticks it as the Space key does.
class AccessibleCheckListItem : public QAccessibleInterface, public QAccessibleActionInterface {
public:
  AccessibleCheckListItem(CheckList* list, int row) : m_list(list), m_row(row) {}

  // QPointer turns m_list null once the list is destroyed, so an item still held reports invalid
  // instead of touching the widget.
  bool isValid() const override { return m_list && m_row < m_list->count(); }
  // An item is no QObject of its own, so there is nothing to return.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return m_list ? m_list->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override {
    return m_list ? QAccessible::queryAccessibleInterface(m_list.data()) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  void setText(QAccessible::Text, const QString&) override {}
  QAccessible::Role role() const override { return QAccessible::ListItem; }

  QString text(QAccessible::Text t) const override {
    if (!isValid()) return {};
    // The name is the entry as listed; whether it is in the download folder is its description.
    if (t == QAccessible::Name)
      return m_list->model()->index(m_row, 0).data(Qt::AccessibleTextRole).toString();
    if (t == QAccessible::Description)
      return m_list->model()->index(m_row, 0).data(Qt::AccessibleDescriptionRole).toString();
    return {};
  }

  QRect rect() const override {
    if (!isValid()) return {};
    const QRect r = m_list->visualRect(m_list->model()->index(m_row, 0));
    // visualRect is in viewport coordinates; only its corner is mapped to the screen, and the size
    // is kept.
    return QRect(m_list->viewport()->mapToGlobal(r.topLeft()), r.size());
  }

  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    s.checkable = true;
    s.checked = m_list->checked(m_row);
    s.selectable = true;
    s.focusable = true;
    // The focus follows the current item only while the list itself has focus; the selection
    // follows the current item alone.
    s.focused = m_list->hasFocus() && m_list->ItemIndex() == m_row;
    s.selected = m_list->ItemIndex() == m_row;
    s.disabled = !m_list->isEnabled();
    // A row scrolled out of the viewport, or any row of a hidden list, reports invisible.
    s.invisible = !m_list->isVisible() || !m_list->viewport()->rect().intersects(
                                              m_list->visualRect(m_list->model()->index(m_row, 0)));
    return s;
  }

  void* interface_cast(QAccessible::InterfaceType type) override {
    // Only the action interface is offered; every other interface type gives nullptr.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                : nullptr;
  }
  QStringList actionNames() const override { return {toggleAction()}; }
  void doAction(const QString& name) override {
    // toggleItem makes the row current and emits CheckClick, just as the Space key does.
    if (name == toggleAction() && isValid() && m_list->isEnabled()) m_list->toggleItem(m_row);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
  QPointer<CheckList> m_list;
  int m_row;
};

// The file list: one child per item, made when asked for and forgotten when the items change.
class AccessibleCheckList : public QAccessibleWidget {
public:
  explicit AccessibleCheckList(CheckList* list)
      : QAccessibleWidget(list, QAccessible::List), m_guard(std::make_unique<QObject>()) {
    QAbstractItemModel* model = list->model();
    const auto forget = [this] { forgetItems(); };
    QObject::connect(model, &QAbstractItemModel::modelReset, m_guard.get(), forget);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, m_guard.get(), forget);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, m_guard.get(), forget);
  }
  ~AccessibleCheckList() override { forgetItems(); }

  CheckList* list() const { return static_cast<CheckList*>(widget()); }

  int childCount() const override { return list()->count(); }

  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= list()->count()) return nullptr;
    // A cached id is turned back into its interface. Otherwise a new item is registered, and
    // QAccessible owns it from then on.
    if (const auto it = m_items.constFind(index); it != m_items.constEnd())
      return QAccessible::accessibleInterface(*it);
    auto* item = new AccessibleCheckListItem(list(), index);
    m_items.insert(index, QAccessible::registerAccessibleInterface(item));
    return item;
  }

  int indexOfChild(const QAccessibleInterface* child) const override {
    for (auto it = m_items.constBegin(); it != m_items.constEnd(); ++it) {
      // A linear search through the cached items; a row never asked for has no entry and gives -1.
      if (QAccessible::accessibleInterface(it.value()) == child) return it.key();
    }
    return -1;
  }

  QAccessibleInterface* childAt(int x, int y) const override {
    // x and y are screen coordinates, mapped into the viewport for indexAt.
    const QPoint inViewport = list()->viewport()->mapFromGlobal(QPoint(x, y));
    const QModelIndex index = list()->indexAt(inViewport);
    return index.isValid() ? child(index.row()) : nullptr;
  }

  QAccessibleInterface* focusChild() const override {
    const int current = list()->ItemIndex();
    // There is no focus child unless the list has focus and some row is current.
    return list()->hasFocus() && current >= 0 ? child(current) : nullptr;
  }

private:
  void forgetItems() {
    // The hash is emptied first and then each registered item is deleted by its id; child()
    // afterwards makes fresh items for the new rows.
    const auto ids = m_items.values();
    m_items.clear();
    for (const QAccessible::Id id : ids)
      QAccessible::deleteAccessibleInterface(id);
  }

  std::unique_ptr<QObject> m_guard; // ends the model connections with the interface
  // Mutable because child() and the other const lookups fill it.
  mutable QHash<int, QAccessible::Id> m_items;
};

QAccessibleInterface* factory(const QString& className, QObject* object) {
  // The class name is checked first and qobject_cast then confirms the type; any other object gets
  // nullptr.
  if (className == QLatin1String("sdcb::HtmlCheckBox")) {
    if (auto* box = qobject_cast<HtmlCheckBox*>(object)) return new AccessibleHtmlCheckBox(box);
  }
  if (className == QLatin1String("sdcb::CheckList")) {
    if (auto* list = qobject_cast<CheckList*>(object)) return new AccessibleCheckList(list);
  }
  return nullptr;
}

} // namespace

void installAccessibility() {
  // The function-local static runs the install once, however many constructors call this.
  static const bool installed = [] {
    QAccessible::installFactory(factory);
    return true;
  }();
  (void)installed;
}

} // namespace sdcb
