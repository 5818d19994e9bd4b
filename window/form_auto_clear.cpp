// Empties and removes the download folder's sub-folder named for the day N days ago.
#include "window/WEB_Unit.h"

#include "core/housekeeping/auto_clear.h"
#include "net/day_convert.h"
#include "platform/directory_edit.h"
#include "platform/html_check_box.h"
#include "platform/spin_edit.h"

using namespace sdcb;

void TForm1::Clear_AdvCheckBoxClick() {
  if (!Clear_AdvCheckBox->isChecked()) return;
  const QDate today = m_services.now().date();
  // The day is counted back from today by the spin box's value: with its default of 10, the stamp
  // names the day ten days before today.
  const std::chrono::year_month_day day = daysBefore(toDay(today), Clear_AdvSpinEdit->value());
  const std::string stamp = dayStamp(day);
  State.ClearStamp = QString::fromStdString(stamp);

  const std::string folder =
      withTrailingDelimiter(AdvDirectoryEdit1->text().toUtf8().toStdString());
  AdvDirectoryEdit1->setText(QString::fromUtf8(folder.data(), qsizetype(folder.size())));

  const AutoClearOutcome outcome = clearDatedFolder(folder, stamp);
  // A cleared folder brings no message; only an error is shown.
  if (!outcome.error.empty()) showError(QString::fromStdString(outcome.error));
}
