#include "platform/date_picker.h"

namespace sdcb {

DatePicker::DatePicker(QWidget* parent) : QDateTimeEdit(parent) {
  setDisplayFormat(QString::fromLatin1(kDisplayFormat));
  setCalendarPopup(true);
  // Old dates from a settings file must survive; 100 is the earliest year the box can show.
  setMinimumDate(QDate(100, 1, 1));
  // Keyboard, wheel and calendar all end here; only the code path is told apart.
  connect(this, &QDateTimeEdit::dateChanged, this, [this] {
    if (!m_settingFromCode) emit Change();
  });
}

void DatePicker::setDateKeepTime(QDate date) {
  if (!date.isValid()) return;
  setDateTime(QDateTime(date, time()));
}

void DatePicker::setDateTime(const QDateTime& dateTime) {
  const bool outer = m_settingFromCode;
  m_settingFromCode = true;
  QDateTimeEdit::setDateTime(dateTime);
  m_settingFromCode = outer;
}

} // namespace sdcb
