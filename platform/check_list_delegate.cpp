/*
 * Paints and sizes one file list row: from the left, the tick box, a mark slot, then the text,
 * with kMargin between them. checkBoxRect, markRect and textRect each start from the one before,
 * so painting, hit tests and sizeHint agree on where things are. Rows with HtmlRole data are laid
 * out as rich text by a QTextDocument; the others are drawn as one plain line. The delegate takes
 * no editing events and makes no editor, so clicks and keys stay with the list.
 */
#include "platform/check_list_delegate.h"

#include "platform/check_list_model.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPainter>
#include <QTextDocument>
#include <algorithm>

namespace sdcb {

namespace {

constexpr int kMargin = 3;   // left of the box, and between the box and the text
constexpr int kVPadding = 1; // above and below the tallest of box and text

QStyle* styleOf(const QStyleOptionViewItem& option) {
  // Without a widget, the application style is used.
  return option.widget ? option.widget->style() : QApplication::style();
}

QSize boxSize(const QStyleOptionViewItem& option) {
  const QStyle* style = styleOf(option);
  return {style->pixelMetric(QStyle::PM_IndicatorWidth, &option, option.widget),
          style->pixelMetric(QStyle::PM_IndicatorHeight, &option, option.widget)};
}

void prepareDocument(QTextDocument& doc, const QString& html, const QFont& font) {
  doc.setDocumentMargin(0);
  doc.setDefaultFont(font);
  doc.setHtml(html);
}

} // namespace

QRect CheckListDelegate::checkBoxRect(const QStyleOptionViewItem& option) const {
  // The style's indicator size, shrunk to fit the row and centred vertically; e.g. a 13 px box in
  // a 19 px row starts 3 px below the row's top.
  const QSize size = boxSize(option).boundedTo(option.rect.size());
  const int top = option.rect.top() + (option.rect.height() - size.height()) / 2;
  return {QPoint(option.rect.left() + kMargin, top), size};
}

QRect CheckListDelegate::checkHitRect(const QStyleOptionViewItem& option) const {
  const QRect box = checkBoxRect(option);
  // Runs from the row's left edge to half a margin past the box, at full row height. E.g. a row at
  // x=0 with a 13 px box: the box spans 3..15 and the hit area 0..17.
  return {QPoint(option.rect.left(), option.rect.top()),
          QPoint(box.right() + kMargin / 2 + 1, option.rect.bottom())};
}

// The mark's place between the box and the text: kept on every row, so that the texts stay in
// one column whether marks are shown or not.
static int markWidth(const QStyleOptionViewItem& option) {
  // Two thirds of the font height, e.g. 12 px for an 18 px font.
  return QFontMetrics(option.font).height() * 2 / 3;
}

QRect CheckListDelegate::markRect(const QStyleOptionViewItem& option) const {
  const QRect box = checkBoxRect(option);
  const int side = markWidth(option);
  // A square of side markWidth, one margin after the box, centred vertically in the row.
  return {box.right() + 1 + kMargin, option.rect.top() + (option.rect.height() - side) / 2, side,
          side};
}

QRect CheckListDelegate::textRect(const QStyleOptionViewItem& option) const {
  QRect rect = option.rect;
  // The text starts one margin after the mark slot, even on rows that have no mark.
  rect.setLeft(markRect(option).right() + 1 + kMargin);
  return rect;
}

void CheckListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  QStyleOptionViewItem opt = option;
  // Fills in the text, check state, font and state flags of this index from the model.
  initStyleOption(&opt, index);
  QStyle* style = styleOf(opt);
  const QWidget* widget = opt.widget;

  painter->save();
  style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

  QStyleOptionViewItem box = opt;
  box.rect = checkBoxRect(opt);
  // The focus flag is cleared so the box draws no frame of its own; the row's frame comes last.
  // Checked maps to On, and any other state to Off.
  box.state &= ~(QStyle::State_On | QStyle::State_Off | QStyle::State_HasFocus);
  box.state |= opt.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
  style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, widget);

  paintMark(painter, markRect(opt),
            static_cast<ItemMark>(index.data(CheckListModel::MarkRole).toInt()));

  const bool selected = opt.state & QStyle::State_Selected;
  const QPalette::ColorGroup group =
      opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
  const QColor color =
      opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
  const QRect text = textRect(opt);
  // The clip keeps long text out of the box and the mark; restore() lifts it again.
  painter->setClipRect(text);

  const QVariant html = index.data(CheckListModel::HtmlRole);
  if (html.isValid()) {
    QTextDocument doc;
    prepareDocument(doc, html.toString(), opt.font);
    // Centres the laid-out document vertically within the text rectangle.
    const int y = text.top() + (text.height() - static_cast<int>(doc.size().height())) / 2;
    painter->translate(text.left(), y);
    QAbstractTextDocumentLayout::PaintContext context;
    // Text without colours of its own takes the selection-aware colour from this palette.
    context.palette.setColor(QPalette::Text, color);
    doc.documentLayout()->draw(painter, context);
  } else {
    // Server text is drawn as it stands: no markup, no mnemonics, no tab expansion.
    painter->setFont(opt.font);
    painter->setPen(color);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, opt.text);
  }
  painter->restore();

  // Drawn after restore(), so the text clip does not cut the frame.
  if (opt.state & QStyle::State_HasFocus) {
    QStyleOptionFocusRect focus;
    focus.QStyleOption::operator=(opt);
    focus.backgroundColor =
        opt.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
    style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
  }
}

void CheckListDelegate::paintMark(QPainter* painter, const QRect& rect, ItemMark mark) const {
  if (mark == ItemMark::None) return;
  // Told apart by shape as well as colour: a ring for new, a disc for here, a bar for failed.
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  // An inset of 1.5 px keeps the 1.5 px ring pen inside the square.
  const QRectF r = QRectF(rect).adjusted(1.5, 1.5, -1.5, -1.5);
  switch (mark) {
  case ItemMark::New:
    painter->setPen(QPen(QColor(0x1e, 0x6f, 0xd9), 1.5));
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(r);
    break;
  case ItemMark::Here:
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0x2e, 0x8b, 0x3e));
    painter->drawEllipse(r);
    break;
  case ItemMark::Failed:
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0xc6, 0x28, 0x28));
    // A bar half the height of the inset square, at full width, centred on the square's middle.
    painter->drawRect(QRectF(r.left(), r.center().y() - r.height() / 4, r.width(), r.height() / 2));
    break;
  case ItemMark::None:
    break;
  }
  painter->restore();
}

QSize CheckListDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  const QSize box = boxSize(opt);
  const QFontMetrics metrics(opt.font);
  int width = 0;
  int height = metrics.height();
  const QVariant html = index.data(CheckListModel::HtmlRole);
  if (html.isValid()) {
    QTextDocument doc;
    prepareDocument(doc, html.toString(), opt.font);
    // The cast drops the fraction of the ideal width; one pixel is added back.
    width = static_cast<int>(doc.idealWidth()) + 1;
    height = std::max(height, static_cast<int>(doc.size().height()));
  } else {
    width = metrics.horizontalAdvance(opt.text);
  }
  // E.g. a 13 px box, an 18 px font (mark 12) and 100 px of text give 3+13+3+12+3+100+3 = 137 wide
  // and max(18,13)+2 = 20 high.
  return {kMargin + box.width() + kMargin + markWidth(opt) + kMargin + width + kMargin,
          std::max(height, box.height()) + 2 * kVPadding};
}

bool CheckListDelegate::editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&,
                                    const QModelIndex&) {
  // Returning false leaves every press and key to the list's own handlers, which do all the
  // toggling.
  return false;
}

QWidget* CheckListDelegate::createEditor(QWidget*, const QStyleOptionViewItem&,
                                         const QModelIndex&) const {
  return nullptr;
}

} // namespace sdcb
