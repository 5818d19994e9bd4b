#pragma once
// A single-line edit box with an optional caption label above it and a focus-dependent
// background; can hide its text as a password.
#include <QColor>
#include <QLineEdit>
#include <QPointer>
#include <optional>

class QLabel;

namespace sdcb {

class EditBox : public QLineEdit {
  Q_OBJECT
public:
  explicit EditBox(QWidget* parent = nullptr);
  ~EditBox() override;

  // Gap between the label's bottom and the box's top.
  static constexpr int kLabelGap = 4;

  // The label lives in the box's parent, left-aligned with the box and just above it, and
  // follows the box's position and visibility. It keeps its colour when the box is disabled.
  void setLabel(const QString& caption, const QColor& color);
  QLabel* label() const;

  // One "*" per character; undo and redo are not offered, so no earlier text can be recalled.
  void setPasswordMode(bool on);
  bool passwordMode() const { return m_passwordMode; }

  // The focused colour, when given, is used while the box has the keyboard focus.
  void setBackground(const QColor& normal, std::optional<QColor> focused = {});

protected:
  void moveEvent(QMoveEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void changeEvent(QEvent* event) override;

public:
  void setVisible(bool visible) override;

private:
  void placeLabel();
  void applyBackground(bool focused);

  QPointer<QLabel> m_label;
  bool m_passwordMode = false;
  std::optional<QColor> m_normalBackground;
  std::optional<QColor> m_focusedBackground;
};

} // namespace sdcb
