/*
 * Tests SpinEdit, whose value is kept between 1 and 365 whether it is set in code, stepped with
 * arrow keys or typed.
 */
#include "platform/spin_edit.h"

#include <QTest>
#include <climits>
#include <gtest/gtest.h>

namespace sdcb {
namespace {

TEST(SpinEditTest, ValueStaysWithinOneToThreeHundredSixtyFive) {
  struct Case {
    int set;
    int expected;
  };
  // Values below 1 become 1 and values above 365 become 365, out to both int limits.
  const Case cases[] = {{10, 10}, {1, 1},     {365, 365},     {0, 1},
                        {-5, 1},  {366, 365}, {INT_MAX, 365}, {INT_MIN, 1}};
  SpinEdit spin;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    spin.setValue(c.set);
    EXPECT_EQ(spin.value(), c.expected);
  }
}

TEST(SpinEditTest, TypingOrSteppingCannotLeaveTheLimits) {
  SpinEdit spin;
  spin.setValue(365);
  QTest::keyClick(&spin, Qt::Key_Up);
  EXPECT_EQ(spin.value(), 365);
  spin.setValue(1);
  QTest::keyClick(&spin, Qt::Key_Down);
  EXPECT_EQ(spin.value(), 1);

  // Typed "999" may be refused or clamped; the test requires only that the value ends inside the
  // limits.
  spin.selectAll();
  QTest::keyClicks(&spin, QStringLiteral("999"));
  QTest::keyClick(&spin, Qt::Key_Return);
  EXPECT_GE(spin.value(), SpinEdit::kMinimum);
  EXPECT_LE(spin.value(), SpinEdit::kMaximum);
}

} // namespace
} // namespace sdcb
