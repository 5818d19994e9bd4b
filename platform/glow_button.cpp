/*
 * A QAbstractButton that paints itself: glowState picks a state, faceColors turns it into five
 * colours, and paintEvent draws two gradient halves, a border, the caption and, with focus, a
 * focus frame. A hover flag set on enter and cleared on leave or hide drives the lit look. Return
 * or Enter clicks the button.
 */
#include "platform/glow_button.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <algorithm>

namespace sdcb {

GlowButton::GlowButton(QWidget* parent) : QAbstractButton(parent) {
  // Strong focus lets both Tab and a click give the button focus, which the Return and Enter
  // handling needs.
  setFocusPolicy(Qt::StrongFocus);
  // Hover tracking asks Qt for hover updates on this widget.
  setAttribute(Qt::WA_Hover);
}

void GlowButton::setCaptionColor(const QColor& color) {
  m_captionColor = color;
  update();
}

GlowButton::GlowState GlowButton::glowState() const {
  // The order of checks sets priority: disabled over pressed over hover. Example: a checked button
  // under the mouse shows Pressed.
  if (!isEnabled()) return GlowState::Disabled;
  if (isDown() || isChecked()) return GlowState::Pressed;
  if (m_hovered) return GlowState::Hover;
  return GlowState::Normal;
}

GlowButton::FaceColors GlowButton::faceColors(GlowState state) {
  switch (state) {
  case GlowState::Hover:
    return {QColor(0xE1F0F5), QColor(0xB2D2F9), QColor(0xADC8F5), QColor(0xF4F8FF), Qt::blue};
  case GlowState::Pressed:
    return {QColor(0xCAD8F5), QColor(0xA0BDF9), QColor(0x9CB4F5), QColor(0xDCDFFF),
            QColor(0x000080)};
  case GlowState::Disabled:
    return {QColor(0xF2F2F2), QColor(0xF2F2F2), QColor(0xB6B6B6), QColor(0xF2F2F2),
            QColor(0x808080)};
  case GlowState::Normal:
    break;
  }
  // Normal breaks out of the switch and shares this return with any value outside the enum.
  return {Qt::white, Qt::white, QColor(0xC0C0C0), Qt::white, QColor(0xC0C0C0)};
}

QSize GlowButton::sizeHint() const {
  const QFontMetrics fm(font());
  const QSize caption = fm.size(Qt::TextShowMnemonic, text());
  // Padding is 16 across and 8 down, with 22 as the least height. Example: a 60 by 15 caption
  // gives 76 by 23; a 40 by 12 caption gives 56 by 22.
  return {caption.width() + 16, std::max(caption.height() + 8, 22)};
}

QSize GlowButton::minimumSizeHint() const {
  return {16, 16};
}

void GlowButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const FaceColors colors = faceColors(glowState());
  const QRect face = rect();
  // Example: a height of 23 gives middle 11, so the upper half takes 11 rows and the lower one 12.
  const int middle = face.height() / 2;

  const QRect upper(face.left(), face.top(), face.width(), middle);
  QLinearGradient upperFill(upper.topLeft(), upper.bottomLeft());
  upperFill.setColorAt(0, colors.upperFrom);
  upperFill.setColorAt(1, colors.upperTo);
  p.fillRect(upper, upperFill);

  const QRect lower(face.left(), face.top() + middle, face.width(), face.height() - middle);
  QLinearGradient lowerFill(lower.topLeft(), lower.bottomLeft());
  lowerFill.setColorAt(0, colors.lowerFrom);
  lowerFill.setColorAt(1, colors.lowerTo);
  p.fillRect(lower, lowerFill);

  p.setPen(colors.border);
  p.setBrush(Qt::NoBrush);
  // Shrinking by one keeps the border's right and bottom lines inside the widget with a one-pixel
  // pen.
  p.drawRect(face.adjusted(0, 0, -1, -1));

  p.setPen(m_captionColor);
  p.setFont(font());
  // TextShowMnemonic underlines the letter marked by "&" instead of printing the ampersand.
  p.drawText(face, Qt::AlignCenter | Qt::TextShowMnemonic, text());

  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    // The focus frame sits 3 pixels inside the face on every side.
    focus.rect = face.adjusted(3, 3, -3, -3);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
  }
}

void GlowButton::enterEvent(QEnterEvent* event) {
  m_hovered = true;
  update();
  QAbstractButton::enterEvent(event);
}

void GlowButton::leaveEvent(QEvent* event) {
  m_hovered = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void GlowButton::hideEvent(QHideEvent* event) {
  // A hidden button gets no leave event; it must not come back lit.
  m_hovered = false;
  QAbstractButton::hideEvent(event);
}

void GlowButton::keyPressEvent(QKeyEvent* event) {
  // Auto-repeated presses are ignored, so holding Return clicks only once.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
    click();
    event->accept();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

} // namespace sdcb
