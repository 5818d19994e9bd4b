/*
 * A blue, italic, underlined label drawn over a horizontal gradient that emits clicked for a left
 * press and release both on it. paintEvent lays the gradient and lets QLabel draw the text on top;
 * the press handler records a left press for the release handler.
 */
#include "platform/gradient_label.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

namespace sdcb {

GradientLabel::GradientLabel(QWidget* parent) : QLabel(parent) {
  setAlignment(Qt::AlignCenter);
  setTextFormat(Qt::PlainText);
  QFont font(QStringLiteral("Tahoma"));
  font.setPointSize(10);
  font.setItalic(true);
  font.setUnderline(true);
  setFont(font);
  QPalette palette = this->palette();
  for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    palette.setColor(group, QPalette::WindowText, Qt::blue);
  setPalette(palette);
}

void GradientLabel::paintEvent(QPaintEvent* event) {
  {
    QPainter p(this);
    QLinearGradient fill(rect().topLeft(), rect().topRight());
    fill.setColorAt(0, gradientStart());
    fill.setColorAt(1, gradientEnd());
    p.fillRect(rect(), fill);
  }
  QLabel::paintEvent(event);
}

void GradientLabel::mousePressEvent(QMouseEvent* event) {
  // A press of any other button clears the flag, so a right press then left release is no click.
  m_pressed = event->button() == Qt::LeftButton;
  QLabel::mousePressEvent(event);
}

void GradientLabel::mouseReleaseEvent(QMouseEvent* event) {
  // The click is decided before the flag is reset and emitted last, after the base handler has
  // run.
  const bool click = m_pressed && event->button() == Qt::LeftButton &&
                     rect().contains(event->position().toPoint());
  m_pressed = false;
  QLabel::mouseReleaseEvent(event);
  if (click) emit clicked();
}

} // namespace sdcb
