/*
 * A QFrame that draws its own border in paintEvent according to its bevel, over an auto-filled
 * window background. Its first construction installs an accessibility factory that presents every
 * GroupPanel as a grouping.
 */
#include "platform/group_panel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <qdrawutil.h>

namespace sdcb {

namespace {

QAccessibleInterface* groupPanelAccessible(const QString& key, QObject* object) {
  // Null is returned for any other class, leaving it to other factories or the default.
  if (key == QLatin1String(GroupPanel::staticMetaObject.className()) && object->isWidgetType())
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Grouping);
  return nullptr;
}

} // namespace

GroupPanel::GroupPanel(Bevel bevel, QWidget* parent) : QFrame(parent), m_bevel(bevel) {
  // A function-local static runs its initialiser once, so the factory is installed once however
  // many panels are built.
  static const bool registered = [] {
    QAccessible::installFactory(groupPanelAccessible);
    return true;
  }();
  (void)registered;
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Window);
}

void GroupPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect outer = rect();
  switch (m_bevel) {
  case Bevel::None:
    break;
  case Bevel::Lowered:
    // Lowered: a one-pixel raised edge outside, then a one-pixel sunken edge inset by one pixel.
    qDrawShadePanel(&p, outer, palette(), false, 1);
    qDrawShadePanel(&p, outer.adjusted(1, 1, -1, -1), palette(), true, 1);
    break;
  case Bevel::Group:
    // A sunken shaded rectangle with line width 1 and no middle line gives the etched group line.
    qDrawShadeRect(&p, outer, palette(), true, 1, 0);
    break;
  }
}

} // namespace sdcb
