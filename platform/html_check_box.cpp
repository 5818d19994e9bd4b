/*
 * A check box whose caption is laid out by a QTextDocument while the button's own text keeps the
 * plain-text form. indicatorRect and captionLeft ask the style where the box goes and where the
 * caption starts; sizeHint and paintEvent both build on them, so the hint and the drawing agree.
 * The whole widget counts as the button, and a font change is passed on to the document.
 */
#include "platform/html_check_box.h"

#include "platform/accessible.h"
#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <algorithm>
#include <cmath>

namespace sdcb {

HtmlCheckBox::HtmlCheckBox(QWidget* parent) : QCheckBox(parent) {
  installAccessibility();
  // No margin makes the document's size the text alone, so it starts exactly at captionLeft.
  m_document.setDocumentMargin(0);
  m_document.setDefaultFont(font());
}

void HtmlCheckBox::setCaption(const QString& html) {
  m_caption = html;
  // Captions use runs of blanks to leave room for controls laid over them, so blanks are kept.
  m_document.setHtml(QStringLiteral("<span style=\"white-space:pre\">") + html +
                     QStringLiteral("</span>"));
  QString plain = m_document.toPlainText();
  // A lone "&" in the plain text would otherwise become a keyboard shortcut.
  setText(plain.replace(QLatin1Char('&'), QStringLiteral("&&")));
  updateGeometry();
  update();
}

void HtmlCheckBox::setBackground(const QColor& color) {
  m_background = color;
  update();
}

QRect HtmlCheckBox::indicatorRect() const {
  QStyleOptionButton opt;
  initStyleOption(&opt);
  return style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, this);
}

int HtmlCheckBox::captionLeft() const {
  QStyleOptionButton opt;
  initStyleOption(&opt);
  // Example: an indicator spanning columns 0 to 12 and a label spacing of 4 put the caption's left
  // at 17.
  return indicatorRect().right() + 1 +
         style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &opt, this);
}

QSize HtmlCheckBox::sizeHint() const {
  const QSizeF text = m_document.size();
  const QRect box = indicatorRect();
  // Example: captionLeft 17, a caption 100.3 by 15.2 and an indicator 13 high give 17 + 101 + 2 =
  // 120 by max(13, 16) + 2 = 18.
  return {captionLeft() + static_cast<int>(std::ceil(text.width())) + 2,
          std::max(box.height(), static_cast<int>(std::ceil(text.height()))) + 2};
}

QSize HtmlCheckBox::minimumSizeHint() const {
  // The least width keeps only the indicator; the caption may be cut.
  return {indicatorRect().width(), 0};
}

bool HtmlCheckBox::hitButton(const QPoint& pos) const {
  // A click anywhere in the widget, caption included, toggles the box.
  return rect().contains(pos);
}

void HtmlCheckBox::changeEvent(QEvent* event) {
  // Without this the caption would keep the font the document had when the box was built.
  if (event->type() == QEvent::FontChange) {
    m_document.setDefaultFont(font());
    updateGeometry();
  }
  QCheckBox::changeEvent(event);
}

void HtmlCheckBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (m_background.isValid()) p.fillRect(rect(), m_background);

  QStyleOptionButton opt;
  initStyleOption(&opt);
  opt.rect = indicatorRect();
  style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, &p, this);

  const int left = captionLeft();
  const QSizeF textSize = m_document.size();
  // The caption is centred vertically; for a caption taller than the widget top goes negative and
  // the clip cuts both ends.
  const int top = static_cast<int>((height() - textSize.height()) / 2);
  const QRect textRect(left, 0, width() - left, height());

  p.save();
  p.setClipRect(textRect);
  p.translate(left, top);
  QAbstractTextDocumentLayout::PaintContext context;
  // The current colour group greys the caption of a disabled box.
  context.palette = palette();
  // Document text is drawn in the window-text colour of the current palette rather than the
  // edit-text colour.
  context.palette.setColor(QPalette::Text, palette().color(QPalette::WindowText));
  m_document.documentLayout()->draw(&p, context);
  p.restore();

  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    // The focus frame wraps the caption one pixel out, limited to the space right of the caption's
    // left and to the widget's height.
    focus.rect = QRect(left - 1, std::max(0, top - 1),
                       std::min(static_cast<int>(std::ceil(textSize.width())) + 2, width() - left),
                       std::min(static_cast<int>(std::ceil(textSize.height())) + 2, height()));
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
  }
}

} // namespace sdcb
