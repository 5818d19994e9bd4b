#include "platform/progress_bar.h"

#include <QPainter>
#include <algorithm>
#include <qdrawutil.h>

namespace sdcb {

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent) {
  setRange(0, kMaximum);
  setValue(0);
  setTextVisible(false);
}

void ProgressBar::setPosition(int position) {
  // QProgressBar repaints at once on every visible step; with updates held back for the moment
  // the steps of a fast transfer share one paint at the next turn of the event loop.
  setUpdatesEnabled(false);
  setValue(std::clamp(position, 0, kMaximum));
  setUpdatesEnabled(true);
}

QColor ProgressBar::barColor() {
  return QColor(0x00FF00);
}

void ProgressBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect frame = rect();
  p.fillRect(frame, palette().color(QPalette::Window));
  qDrawShadePanel(&p, frame, palette(), true, 1);
  const QRect inside = frame.adjusted(1, 1, -1, -1);
  const int span = maximum() - minimum();
  if (span <= 0 || inside.isEmpty()) return;
  const qint64 done = static_cast<qint64>(value() - minimum()) * inside.width() / span;
  p.fillRect(QRect(inside.left(), inside.top(), static_cast<int>(done), inside.height()),
             barColor());
}

} // namespace sdcb
