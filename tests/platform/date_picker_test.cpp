/*
 * Checks DatePicker, a date editor with a calendar popup that shows dates as "yyyy_MM_dd". The
 * fixture places it in a shown host window, set to 1901-12-31 at 00:00:01. Some tests set the date
 * from code and expect the time to stay and no Change signal to fire. Others drive the date with
 * keys, typing, the wheel and the popup, and expect a new date, at least one Change signal and the
 * same time.
 */
#include "platform/date_picker.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <functional>
#include <gtest/gtest.h>

namespace sdcb {
namespace {

// A time other than midnight, so any path that resets the time to 00:00 shows up as a mismatch.
const QTime kMorning(0, 0, 1);

class DatePickerTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_picker = new DatePicker(&m_host);
    m_picker->setGeometry(10, 10, 90, 22);
    m_host.resize(200, 60);
    // The start date is far from the dates used in the tests, so it cannot pass for one of them.
    m_picker->setDateTime(QDateTime(QDate(1901, 12, 31), kMorning));
    m_host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_host));
  }

  QWidget m_host;
  DatePicker* m_picker = nullptr;
};

TEST_F(DatePickerTest, ShowsTheDateWithUnderscores) {
  m_picker->setDate(QDate(2015, 2, 1));
  EXPECT_EQ(m_picker->text(), QStringLiteral("2015_02_01"));
  EXPECT_TRUE(m_picker->calendarPopup());
}

TEST_F(DatePickerTest, DateSetFromCodeKeepsTheTimeAndReportsNoChange) {
  struct Case {
    const char* name;
    std::function<void(DatePicker*, QDate)> set;
  };
  const Case cases[] = {
      {"setDate", [](DatePicker* p, QDate d) { p->setDate(d); }},
      {"setDateKeepTime", [](DatePicker* p, QDate d) { p->setDateKeepTime(d); }},
      {"setDateTime with the old time",
       [](DatePicker* p, QDate d) { p->setDateTime(QDateTime(d, p->time())); }},
  };
  QSignalSpy changes(m_picker, &DatePicker::Change);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QDate before = m_picker->date();
    // Each case moves 400 days on from the date the previous case left. The three cases therefore
    // add up to 1200 days, which is checked after the invalid-date step.
    c.set(m_picker, before.addDays(400));
    EXPECT_EQ(m_picker->date(), before.addDays(400));
    EXPECT_EQ(m_picker->time(), kMorning);
  }
  m_picker->setDate(QDate()); // an invalid date changes nothing
  // The date is still 1200 days past the start, which shows that the invalid date left it
  // unchanged.
  EXPECT_EQ(m_picker->date(), QDate(1901, 12, 31).addDays(1200));
  // None of the setters called from code emitted Change.
  EXPECT_EQ(changes.count(), 0);
}

TEST_F(DatePickerTest, UserChangesAreReported) {
  struct Case {
    const char* name;
    std::function<void(DatePicker*)> act;
    QDate expected;
  };
  // Every case starts from 2015-01-10. A day step up gives 2015-01-11, and typing a year gives
  // 2016-01-10.
  const Case cases[] = {
      {"arrow key on the day",
       [](DatePicker* p) {
         p->setCurrentSection(QDateTimeEdit::DaySection);
         QTest::keyClick(p, Qt::Key_Up);
       },
       QDate(2015, 1, 11)},
      {"typed year",
       [](DatePicker* p) {
         p->setCurrentSection(QDateTimeEdit::YearSection);
         p->setSelectedSection(QDateTimeEdit::YearSection);
         // The year section is selected first, so the typed "2016" replaces the year instead of
         // being added to it.
         QTest::keyClicks(p, QStringLiteral("2016"));
       },
       QDate(2016, 1, 10)},
      {"mouse wheel",
       [](DatePicker* p) {
         p->setCurrentSection(QDateTimeEdit::DaySection);
         const QPointF at(p->width() / 2.0, p->height() / 2.0);
         // An angle delta of 120 is one wheel notch in Qt. Over the day section it moves the date
         // one day up.
         QWheelEvent wheel(at, p->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                           Qt::NoModifier, Qt::NoScrollPhase, false);
         QApplication::sendEvent(p, &wheel);
       },
       QDate(2015, 1, 11)},
      {"calendar popup",
       [](DatePicker* p) {
         QCalendarWidget* calendar = p->calendarWidget();
         // The click near the right edge is expected to open the calendar, and the assert below
         // checks that.
         QTest::mouseClick(p, Qt::LeftButton, {}, QPoint(p->width() - 5, p->height() / 2));
         ASSERT_TRUE(calendar->isVisible());
         // The calendar's day table takes the keys.
         QWidget* days = calendar->findChild<QAbstractItemView*>();
         ASSERT_NE(days, nullptr);
         // Right moves the calendar selection one day on, and Return accepts it and closes the
         // popup.
         QTest::keyClick(days, Qt::Key_Right);
         QTest::keyClick(days, Qt::Key_Return);
         EXPECT_FALSE(calendar->isVisible());
       },
       QDate(2015, 1, 11)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_picker->setDate(QDate(2015, 1, 10));
    // A new spy for each case, so signal counts do not carry over between cases.
    QSignalSpy changes(m_picker, &DatePicker::Change);
    c.act(m_picker);
    EXPECT_EQ(m_picker->date(), c.expected);
    // At least one Change signal is required. More than one is allowed.
    EXPECT_GE(changes.count(), 1);
    EXPECT_EQ(m_picker->time(), kMorning);
  }
}

} // namespace
} // namespace sdcb
