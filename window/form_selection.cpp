// Ticking files: tick box presses, Shift ranges, select-all and the date range.
#include "window/WEB_Unit.h"

#include "core/selection/date_range.h"
#include "core/selection/tick_rules.h"
#include "core/settings/date_text.h"
#include "net/day_convert.h"
#include "platform/check_list.h"
#include "platform/date_picker.h"
#include "platform/glow_button.h"
#include "platform/html_check_box.h"
#include "platform/picture_view.h"

#include <QCoreApplication>

using namespace sdcb;

// Download and Play are enabled exactly when at least one file is ticked; the placeholder item
// of a pending listing is no file.
void TForm1::updateTransferButtons() {
  const bool any = !m_listingPending && anyTicked(HTMLCheckList1->ticks());
  Download_AdvGlowButton->setEnabled(any);
  Play_AdvGlowButton->setEnabled(any);
}

void TForm1::HTMLCheckList1CheckClick(int /*index*/) {
  HTMLCheckList1->setCursorShape(Qt::WaitCursor);
  // Let the hourglass show without running queued input inside the list's own press.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  updateTransferButtons();
  HTMLCheckList1->setCursorShape(Qt::PointingHandCursor);
}

void TForm1::HTMLCheckList1MouseDown(Qt::MouseButton /*button*/, Qt::KeyboardModifiers shift,
                                     QPoint /*pos*/) {
  ImageEnView1->hide();
  State.CurrentItem = HTMLCheckList1->ItemIndex();
  if (State.CurrentItem < 0) return;
  const bool withShift = shift.testFlag(Qt::ShiftModifier);
  PressOutcome outcome{};
  HTMLCheckList1->updateTicks([&](std::vector<char>& ticks) {
    outcome = mouseDownRule(ticks, State.CurrentItem, State.AnchorItem, withShift);
  });
  if (outcome.rangeApplied) {
    // The pressed file ends ticked, also when the press fell on its tick box.
    HTMLCheckList1->skipPendingToggle();
    updateTransferButtons();
  }
  State.AnchorItem = outcome.anchorItem;
}

void TForm1::SelectAll_CheckBoxClick() {
  if (HTMLCheckList1->count() == 0 || m_listingPending) {
    SelectAll_CheckBox->setChecked(false);
    return;
  }
  if (SelectAll_CheckBox->isChecked())
    HTMLCheckList1->CheckAll();
  else
    HTMLCheckList1->UnCheckAll();
  vonbis_checkbox->setChecked(false);
  updateTransferButtons();
  Reboot_AdvGlowButton->setEnabled(true);
  HTMLCheckList1->setCursorShape(Qt::PointingHandCursor);
}

void TForm1::vonbis_checkboxClick() {
  if (HTMLCheckList1->count() == 0 || m_listingPending) {
    vonbis_checkbox->setChecked(false);
    return;
  }
  HTMLCheckList1->setCursorShape(Qt::WaitCursor);
  if (vonbis_checkbox->isChecked()) {
    const std::string from = formatDateText(toDay(Ab_Date->date()));
    const std::string to = formatDateText(toDay(Bis_Date->date()));
    const auto mode = AVIJPG_Checkbox->isChecked() ? ListingMode::Jpg : ListingMode::Avi;
    HTMLCheckList1->updateTicks([&](std::vector<char>& ticks) {
      applyDateRange(HTMLCheckList1->texts(), ticks, mode, from, to);
    });
  } else {
    HTMLCheckList1->UnCheckAll();
  }
  updateTransferButtons();
  HTMLCheckList1->setCursorShape(Qt::PointingHandCursor);
}

void TForm1::Ab_DateChange() {
  const DatePair pair = afterFromChanged({toDay(Ab_Date->date()), toDay(Bis_Date->date())});
  Bis_Date->setDateKeepTime(toQDate(pair.to));
}

void TForm1::Bis_DateChange() {
  const DatePair pair = afterToChanged({toDay(Ab_Date->date()), toDay(Bis_Date->date())});
  Ab_Date->setDateKeepTime(toQDate(pair.from));
}
