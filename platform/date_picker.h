#pragma once
// A date box "yyyy_MM_dd" with a calendar popup. Change() reports only the user's own changes.
#include <QDateTimeEdit>

namespace sdcb {

class DatePicker : public QDateTimeEdit {
  Q_OBJECT
public:
  static constexpr const char* kDisplayFormat = "yyyy_MM_dd";

  explicit DatePicker(QWidget* parent = nullptr);

  // Setting the value from code keeps the time of day and emits no Change().
  void setDateKeepTime(QDate date);
  void setDate(QDate date) { setDateKeepTime(date); }
  void setDateTime(const QDateTime& dateTime);

signals:
  void Change();

private:
  bool m_settingFromCode = false;
};

} // namespace sdcb
