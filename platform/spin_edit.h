#pragma once
// A number box whose limits always hold, whether the number is typed, stepped or set.
#include "core/housekeeping/auto_clear.h"

#include <QSpinBox>

namespace sdcb {

class SpinEdit : public QSpinBox {
  Q_OBJECT
public:
  // The window's only number box holds the age in days of the folder auto-clear looks for.
  static constexpr int kMinimum = kMinClearDays;
  static constexpr int kMaximum = kMaxClearDays;

  explicit SpinEdit(QWidget* parent = nullptr);
};

} // namespace sdcb
