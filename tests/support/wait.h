#pragma once
// Waiting for what a test started: QTest::qWaitFor runs the event loop until the condition holds.
// The time limit only keeps a broken test from hanging; nothing is timed, so it is generous.
#include <QTest>

inline constexpr int kWaitLimitMs = 60'000;

// True when the condition held before the limit.
template <class Condition> bool waitFor(Condition condition, int limitMs = kWaitLimitMs) {
  return QTest::qWaitFor(condition, limitMs);
}
