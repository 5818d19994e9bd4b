#pragma once
// Runs the event loop until a condition holds or the time is up; true when it holds.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

template <class Condition> bool waitFor(Condition condition, int timeoutMs = 20000) {
  QDeadlineTimer deadline(timeoutMs);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QTest::qWait(5);
  }
  return true;
}
