#pragma once
// A plain lime-green bar over 0..1000 without text; positions outside the range are clamped.
#include <QProgressBar>

namespace sdcb {

class ProgressBar : public QProgressBar {
  Q_OBJECT
public:
  static constexpr int kMaximum = 1000;

  explicit ProgressBar(QWidget* parent = nullptr);

  void setPosition(int position);
  int position() const { return value(); }

  static QColor barColor();

protected:
  void paintEvent(QPaintEvent* event) override;
};

} // namespace sdcb
