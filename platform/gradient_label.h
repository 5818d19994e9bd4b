#pragma once
// A centred label on a horizontal white-to-grey gradient that reports left clicks.
#include <QLabel>

namespace sdcb {

class GradientLabel : public QLabel {
  Q_OBJECT
public:
  explicit GradientLabel(QWidget* parent = nullptr);

  static QColor gradientStart() { return Qt::white; }
  static QColor gradientEnd() { return QColor(0x808080); }

signals:
  void clicked();

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  bool m_pressed = false;
};

} // namespace sdcb
