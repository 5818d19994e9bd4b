/*
 * A line edit that can carry a caption label set in its parent just above it, can swap its
 * background colour on focus changes, and in password mode echoes asterisks and withholds undo and
 * redo. setLabel creates the label once and held through a QPointer; placeLabel then keeps it
 * aligned on moves and parent changes, and setVisible carries the box's visibility over to it. The
 * background is only touched once setBackground has supplied a normal colour.
 */
#include "platform/edit_box.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProxyStyle>

namespace sdcb {

namespace {

// Shows "*" for each hidden character instead of the style's bullet.
class AsteriskStyle : public QProxyStyle {
public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    // Only the password-character hint is overridden, with "*"; every other hint is answered by
    // the wrapped style.
    if (hint == SH_LineEdit_PasswordCharacter) return '*';
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

} // namespace

EditBox::EditBox(QWidget* parent) : QLineEdit(parent) {}

EditBox::~EditBox() {
  // The label belongs to the parent; it must not outlive the box it describes.
  delete m_label;
}

void EditBox::setLabel(const QString& caption, const QColor& color) {
  // The label is created once and parented to the box's parent rather than the box, so it can sit
  // outside the box's own rectangle.
  if (!m_label) {
    m_label = new QLabel(parentWidget());
    m_label->setTextFormat(Qt::PlainText);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    font.setBold(true);
    m_label->setFont(font);
    // As buddy, the label's mnemonic moves the focus to the box.
    m_label->setBuddy(this);
  }
  m_label->setText(caption);
  QPalette palette = m_label->palette();
  for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    palette.setColor(group, QPalette::WindowText, color);
  m_label->setPalette(palette);
  // The size must be final before placeLabel, which offsets the label upwards by its height.
  m_label->adjustSize();
  setAccessibleName(caption);
  placeLabel();
  m_label->setVisible(!isHidden());
}

QLabel* EditBox::label() const {
  return m_label;
}

void EditBox::placeLabel() {
  if (!m_label) return;
  // setParent hides a widget, so visibility is set again after a reparent to match the box.
  if (m_label->parentWidget() != parentWidget()) {
    m_label->setParent(parentWidget());
    m_label->setVisible(!isHidden());
  }
  // Example: a box at y 40 with a label 14 high and a gap of 4 puts the label's top at 22, so it
  // covers rows 22 to 35 and leaves rows 36 to 39 free.
  m_label->move(x(), y() - kLabelGap - m_label->height());
}

void EditBox::setPasswordMode(bool on) {
  m_passwordMode = on;
  if (on) {
    auto* asterisks = new AsteriskStyle;
    asterisks->setParent(this);
    setStyle(asterisks);
    setEchoMode(QLineEdit::Password);
  } else {
    setEchoMode(QLineEdit::Normal);
  }
}

void EditBox::setBackground(const QColor& normal, std::optional<QColor> focused) {
  m_normalBackground = normal;
  m_focusedBackground = focused;
  // The colour is applied at once for the current focus state, not only at the next focus change.
  applyBackground(hasFocus());
}

void EditBox::applyBackground(bool focused) {
  if (!m_normalBackground) return;
  // The focused colour is used only while focused and only if one was given; otherwise the normal
  // colour.
  const QColor color = focused && m_focusedBackground ? *m_focusedBackground : *m_normalBackground;
  QPalette palette = this->palette();
  palette.setColor(QPalette::Base, color);
  setPalette(palette);
}

void EditBox::setVisible(bool visible) {
  // show and hide both go through setVisible, so the label follows either of them.
  QLineEdit::setVisible(visible);
  if (m_label) m_label->setVisible(visible);
}

void EditBox::moveEvent(QMoveEvent* event) {
  QLineEdit::moveEvent(event);
  placeLabel();
}

void EditBox::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ParentChange) placeLabel();
  QLineEdit::changeEvent(event);
}

void EditBox::focusInEvent(QFocusEvent* event) {
  applyBackground(true);
  QLineEdit::focusInEvent(event);
}

void EditBox::focusOutEvent(QFocusEvent* event) {
  applyBackground(false);
  QLineEdit::focusOutEvent(event);
}

void EditBox::keyPressEvent(QKeyEvent* event) {
  // In password mode the undo and redo keys are accepted and dropped, so they do nothing and go no
  // further up the widget chain.
  if (m_passwordMode &&
      (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo))) {
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void EditBox::contextMenuEvent(QContextMenuEvent* event) {
  if (!m_passwordMode) {
    QLineEdit::contextMenuEvent(event);
    return;
  }
  QMenu* menu = createStandardContextMenu();
  // popup does not block, so the menu deletes itself when closed rather than at the end of this
  // method.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // The undo and redo entries of the standard menu are found by their object names and hidden.
  for (QAction* action : menu->actions()) {
    if (action->objectName() == QLatin1String("edit-undo") ||
        action->objectName() == QLatin1String("edit-redo"))
      action->setVisible(false);
  }
  menu->popup(event->globalPos());
}

} // namespace sdcb
