#pragma once
// Between the pickers' calendar days and the rules' calendar days.
#include <QDate>
#include <chrono>

namespace sdcb {

inline std::chrono::year_month_day toDay(QDate date) {
  return std::chrono::year_month_day{std::chrono::year(date.year()),
                                     std::chrono::month(unsigned(date.month())),
                                     std::chrono::day(unsigned(date.day()))};
}

inline QDate toQDate(std::chrono::year_month_day day) {
  return QDate(int(day.year()), int(unsigned(day.month())), int(unsigned(day.day())));
}

} // namespace sdcb
