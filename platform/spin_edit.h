#pragma once
// A number box whose limits always hold, whether the number is typed, stepped or set.
#include <QSpinBox>

namespace sdcb {

class SpinEdit : public QSpinBox {
  Q_OBJECT
public:
  static constexpr int kMinimum = 1;
  static constexpr int kMaximum = 365;

  explicit SpinEdit(QWidget* parent = nullptr);

  int Value() const { return value(); }
};

} // namespace sdcb
