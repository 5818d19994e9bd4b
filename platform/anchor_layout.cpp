#include "platform/anchor_layout.h"

#include <QWidget>
#include <algorithm>
#include <cmath>

namespace sdcb {

namespace {

struct Span {
  int start;
  int length;
};

// One axis: both edges stretch, the far edge moves, the near edge stays, or the centre
// keeps its proportional place.
Span placeSpan(int start, int length, bool nearEdge, bool farEdge, int designExtent, int extent) {
  const int growth = extent - designExtent;
  if (nearEdge && farEdge) return {start, std::max(0, length + growth)};
  if (farEdge) return {start + growth, length};
  if (nearEdge) return {start, length};
  if (designExtent <= 0) return {start, length};
  const double centre = (start + length / 2.0) * extent / designExtent;
  return {static_cast<int>(std::lround(centre - length / 2.0)), length};
}

} // namespace

AnchorLayout::AnchorLayout(QWidget* parent, QSize designSize)
    : QLayout(parent), m_designSize(designSize) {
  setContentsMargins(0, 0, 0, 0);
  setSpacing(0);
  // The window decides its own minimum and maximum size.
  setSizeConstraint(QLayout::SetNoConstraint);
}

AnchorLayout::~AnchorLayout() {
  for (const Entry& entry : m_entries)
    delete entry.item;
}

QRect AnchorLayout::place(QRect designRect, int anchors, QSize designSize, QSize size) {
  if (anchors & AlignBottom)
    return {0, size.height() - designRect.height(), size.width(), designRect.height()};
  const Span h = placeSpan(designRect.x(), designRect.width(), anchors & AnchorLeft,
                           anchors & AnchorRight, designSize.width(), size.width());
  const Span v = placeSpan(designRect.y(), designRect.height(), anchors & AnchorTop,
                           anchors & AnchorBottom, designSize.height(), size.height());
  return {h.start, v.start, h.length, v.length};
}

void AnchorLayout::add(QWidget* widget, QRect designRect, int anchors) {
  // addChildWidget leaves a widget that already has this parent where it is in the stack.
  addChildWidget(widget);
  m_entries.push_back({new QWidgetItem(widget), designRect, anchors});
  // A parent that has not been sized yet will be laid out again when it is.
  const QWidget* owner = parentWidget();
  const bool sized = owner && owner->testAttribute(Qt::WA_Resized);
  widget->setGeometry(sized ? place(designRect, anchors, m_designSize, owner->contentsRect().size())
                            : designRect);
  invalidate();
}

void AnchorLayout::addItem(QLayoutItem* item) {
  // Items added without anchors stay where they are, at their current rectangle.
  m_entries.push_back({item, item->geometry(), AnchorLeft | AnchorTop});
  invalidate();
}

int AnchorLayout::count() const {
  return static_cast<int>(m_entries.size());
}

QLayoutItem* AnchorLayout::itemAt(int index) const {
  if (index < 0 || index >= count()) return nullptr;
  return m_entries[static_cast<std::size_t>(index)].item;
}

QLayoutItem* AnchorLayout::takeAt(int index) {
  if (index < 0 || index >= count()) return nullptr;
  QLayoutItem* item = m_entries[static_cast<std::size_t>(index)].item;
  m_entries.erase(m_entries.begin() + index);
  invalidate();
  return item;
}

void AnchorLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  for (const Entry& entry : m_entries) {
    QRect target = place(entry.designRect, entry.anchors, m_designSize, rect.size());
    target.translate(rect.topLeft());
    // Hidden widgets are placed too, so that they appear in the right spot when shown.
    if (QWidget* widget = entry.item->widget())
      widget->setGeometry(target);
    else
      entry.item->setGeometry(target);
  }
}

QSize AnchorLayout::sizeHint() const {
  return m_designSize;
}

QSize AnchorLayout::minimumSize() const {
  return {1, 1};
}

Qt::Orientations AnchorLayout::expandingDirections() const {
  return Qt::Horizontal | Qt::Vertical;
}

} // namespace sdcb
