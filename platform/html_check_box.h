#pragma once
// A check box whose caption is simple HTML (<b>, <i>, <u>, <font>), box at the left end.
#include <QCheckBox>
#include <QColor>
#include <QTextDocument>

namespace sdcb {

class HtmlCheckBox : public QCheckBox {
  Q_OBJECT
public:
  explicit HtmlCheckBox(QWidget* parent = nullptr);

  // Use this instead of setText: the button's own text keeps the caption's plain text, which
  // is also what assistive technology reads.
  void setCaption(const QString& html);
  QString caption() const { return m_caption; }

  // An invalid colour (the default) leaves the parent's background showing through.
  void setBackground(const QColor& color);
  QColor background() const { return m_background; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool hitButton(const QPoint& pos) const override;

private:
  QRect indicatorRect() const;
  int captionLeft() const;

  QString m_caption;
  QColor m_background;
  QTextDocument m_document;
};

} // namespace sdcb
