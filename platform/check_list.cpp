#include "platform/check_list.h"

#include "platform/accessible.h"
#include "platform/check_list_delegate.h"
#include "platform/check_list_model.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

namespace sdcb {

namespace {
constexpr int kLayoutBatch = 50'000;
} // namespace

CheckList::CheckList(QWidget* parent)
    : QListView(parent), m_model(new CheckListModel(this)),
      m_delegate(new CheckListDelegate(this)) {
  installAccessibility();
  setModel(m_model);
  setItemDelegate(m_delegate);
  // Every item has the same height, so the view lays out a hundred thousand items by arithmetic.
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setDragEnabled(false);
  setFont(QFont(QStringLiteral("Arial"), 9));
  QPalette colours = palette();
  colours.setColor(QPalette::Base, QColor(0xDA, 0xDA, 0xDA));
  setPalette(colours);
}

int CheckList::count() const {
  return m_model->count();
}

void CheckList::clear() {
  m_model->clear();
}

void CheckList::addItem(std::string_view text) {
  m_model->addItem(text);
}

void CheckList::addHtmlItem(const QString& html) {
  m_model->addHtmlItem(html);
}

void CheckList::setItems(TextList texts) {
  // Even by arithmetic, placing a million items takes the view tens of milliseconds: a long list
  // is placed a slice at a time, so that the window keeps answering while it settles. The first
  // slice is on screen at once.
  setLayoutMode(QListView::Batched);
  setBatchSize(kLayoutBatch);
  m_model->setItems(std::move(texts));
}

void CheckList::settleLayout() {
  // What the user does next (End, a click, a scroll to an item) needs every item in place.
  if (layoutMode() != QListView::Batched) return;
  setLayoutMode(QListView::SinglePass);
  doItemsLayout();
}

void CheckList::scrollTo(const QModelIndex& index, ScrollHint hint) {
  settleLayout();
  QListView::scrollTo(index, hint);
}

const TextList& CheckList::texts() const {
  return m_model->texts();
}

const std::vector<char>& CheckList::ticks() const {
  return m_model->ticks();
}

bool CheckList::checked(int i) const {
  return m_model->checked(i);
}

void CheckList::setChecked(int i, bool on) {
  m_model->setChecked(i, on);
}

void CheckList::updateTicks(const std::function<void(std::vector<char>&)>& change) {
  m_model->updateTicks(change);
}

void CheckList::setMarks(std::vector<ItemMark> marks, std::unordered_map<int, QString> reasons) {
  m_model->setMarks(std::move(marks), std::move(reasons));
}

ItemMark CheckList::mark(int row) const {
  return m_model->mark(row);
}

void CheckList::CheckAll() {
  m_model->updateTicks([](std::vector<char>& ticks) { std::fill(ticks.begin(), ticks.end(), 1); });
}

void CheckList::UnCheckAll() {
  m_model->updateTicks([](std::vector<char>& ticks) { std::fill(ticks.begin(), ticks.end(), 0); });
}

int CheckList::ItemIndex() const {
  const QModelIndex current = currentIndex();
  return current.isValid() ? current.row() : -1;
}

void CheckList::setItemIndex(int index) {
  if (index < 0 || index >= count()) {
    selectionModel()->clear();
    return;
  }
  selectionModel()->setCurrentIndex(m_model->index(index), QItemSelectionModel::ClearAndSelect);
}

void CheckList::setCursorShape(Qt::CursorShape shape) {
  viewport()->setCursor(shape);
}

Qt::CursorShape CheckList::cursorShape() const {
  return viewport()->cursor().shape();
}

void CheckList::skipPendingToggle() {
  m_skipToggle = true;
}

QStyleOptionViewItem CheckList::itemOption(const QModelIndex& index) const {
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  option.rect = visualRect(index);
  return option;
}

QRect CheckList::checkBoxRect(int index) const {
  if (index < 0 || index >= count()) return {};
  return m_delegate->checkBoxRect(itemOption(m_model->index(index)));
}

void CheckList::toggleItem(int row) {
  if (row < 0 || row >= count()) return;
  setItemIndex(row);
  toggleAndReport(row);
}

void CheckList::toggleAndReport(int row) {
  m_model->setChecked(row, !m_model->checked(row));
  emit CheckClick(row);
}

void CheckList::mousePressEvent(QMouseEvent* event) {
  settleLayout();
  event->accept();
  const QPoint pos = event->position().toPoint();
  const QPersistentModelIndex pressed = indexAt(pos);
  const bool left = event->button() == Qt::LeftButton;
  if (left && !pressed.isValid()) return;
  // Decided before anything moves: making the item current may scroll it.
  const bool onBox = left && m_delegate->checkHitRect(itemOption(pressed)).contains(pos);
  if (pressed.isValid())
    selectionModel()->setCurrentIndex(pressed, QItemSelectionModel::ClearAndSelect);

  m_skipToggle = false;
  const QPointer<CheckList> alive(this);
  emit MouseDown(event->button(), event->modifiers(), pos);
  // The handler may have emptied or refilled the list, or closed the window.
  if (!alive || !onBox || m_skipToggle || !pressed.isValid()) return;
  toggleAndReport(pressed.row());
}

void CheckList::mouseMoveEvent(QMouseEvent* event) {
  // Dragging with a button held neither selects nor moves the current item.
  if (event->buttons() != Qt::NoButton) {
    event->accept();
    return;
  }
  QListView::mouseMoveEvent(event);
}

void CheckList::mouseReleaseEvent(QMouseEvent* event) {
  // The press did all the work; the release must not toggle or activate anything.
  event->accept();
}

void CheckList::mouseDoubleClickEvent(QMouseEvent* event) {
  // The double click stands in for its second press: the first press has already acted, and
  // acting again would toggle the tick straight back.
  event->accept();
}

void CheckList::keyPressEvent(QKeyEvent* event) {
  settleLayout();
  if (event->key() != Qt::Key_Space) {
    QListView::keyPressEvent(event);
    return;
  }
  event->accept();
  // A held Space toggles once, not back and forth with the key's repeat.
  if (event->isAutoRepeat()) return;
  const int row = ItemIndex();
  if (row >= 0) toggleAndReport(row);
}

} // namespace sdcb
