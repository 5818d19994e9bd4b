#include "core/selection/tick_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace sdcb {
namespace {

// Ticks written as a text of '0' and '1', one character per item, for readable tables.
Ticks ticksOf(const std::string& text) {
  Ticks ticks;
  for (const char c : text) {
    ticks.push_back(c == '1' ? 1 : 0);
  }
  return ticks;
}

std::string textOf(const Ticks& ticks) {
  std::string text;
  for (const char tick : ticks) {
    text += tick != 0 ? '1' : '0';
  }
  return text;
}

// Presses on items are tried where the list carries them out (form_selection_test.cpp); the
// window never passes on a press where there is no item, but the rule stays safe with one.
TEST(MouseDownRule, APressWhereThereIsNoItemChangesNothing) {
  for (const int item : {-1, 10, 11}) {
    for (const bool shift : {false, true}) {
      SCOPED_TRACE("item " + std::to_string(item) + (shift ? " with Shift" : ""));
      Ticks ticks = ticksOf("0010000000");
      const PressOutcome outcome = mouseDownRule(ticks, item, 5, shift);
      EXPECT_EQ(textOf(ticks), "0010000000");
      EXPECT_EQ(outcome.currentItem, -1);
      EXPECT_EQ(outcome.anchorItem, 5);
      EXPECT_FALSE(outcome.rangeApplied);
    }
  }
}

TEST(ShiftRange, OnAnEmptyListOrWithOutlyingEndsStaysInsideTheList) {
  Ticks none;
  applyShiftPress(none, 3, 0);
  EXPECT_TRUE(none.empty());

  Ticks ticks = ticksOf("00000");
  applyShiftPress(ticks, -7, 2);
  EXPECT_EQ(textOf(ticks), "11100");
  applyShiftPress(ticks, 99, 100);
  EXPECT_EQ(textOf(ticks), "11101");
}

// Every length up to past two 64-tick blocks, with a single tick at every position.
TEST(AnyTicked, FindsASingleTickAtEveryPositionAndNoneInAnUntickedList) {
  for (std::size_t size = 0; size <= 130; ++size) {
    Ticks ticks(size, 0);
    EXPECT_FALSE(anyTicked(ticks)) << "size " << size;
    for (std::size_t i = 0; i < size; ++i) {
      ticks[i] = 1;
      EXPECT_TRUE(anyTicked(ticks)) << "size " << size << ", tick at " << i;
      ticks[i] = 0;
    }
  }
}

} // namespace
} // namespace sdcb
