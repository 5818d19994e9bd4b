/*
 * Fixes the number box's range to the auto-clear day limits.
 */
#include "platform/spin_edit.h"

namespace sdcb {

SpinEdit::SpinEdit(QWidget* parent) : QSpinBox(parent) {
  setRange(kMinimum, kMaximum);
}

} // namespace sdcb
