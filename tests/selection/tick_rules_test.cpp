#include "selection/tick_rules.h"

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

enum class On { TickBox, Text };

// A left press as the list carries it out: the rule runs first, then a press on the tick box
// toggles the item unless the rule has already ticked it as part of a range.
PressOutcome press(Ticks& ticks, int item, int anchor, bool shift, On on) {
  const PressOutcome outcome = mouseDownRule(ticks, item, anchor, shift);
  if (on == On::TickBox && outcome.currentItem >= 0 && !outcome.rangeApplied) {
    ticks[outcome.currentItem] = ticks[outcome.currentItem] != 0 ? 0 : 1;
  }
  return outcome;
}

struct PressCase {
  const char* name;
  std::string before;
  int anchor;
  int item;
  On on;
  bool shift;
  std::string after;
  int currentAfter;
  int anchorAfter;
};

class PressOnTheList : public testing::TestWithParam<PressCase> {};

TEST_P(PressOnTheList, LeavesTicksAnchorAndButtonsAsExpected) {
  const PressCase& c = GetParam();
  Ticks ticks = ticksOf(c.before);
  const PressOutcome outcome = press(ticks, c.item, c.anchor, c.shift, c.on);
  EXPECT_EQ(textOf(ticks), c.after);
  EXPECT_EQ(outcome.currentItem, c.currentAfter);
  EXPECT_EQ(outcome.anchorItem, c.anchorAfter);
  // The transfer buttons follow the ticks after every press.
  EXPECT_EQ(anyTicked(ticks), c.after.find('1') != std::string::npos);
}

// Ten items; the anchor and the pressed item vary.
const PressCase pressCases[] = {
    {"BoxTicksAnUntickedItem", "0000000000", 2, 4, On::TickBox, false, "0000100000", 4, 4},
    {"BoxUnticksTheOnlyTickedItem", "0000100000", 2, 4, On::TickBox, false, "0000000000", 4, 4},
    {"TextAloneChangesNoTick", "0100000000", 2, 4, On::Text, false, "0100000000", 4, 4},
    {"ShiftTextBelowAnchorTicksDownward", "0000000000", 2, 6, On::Text, true, "0011111000", 6, 6},
    {"ShiftTextAboveAnchorTicksUpward", "0000000000", 8, 3, On::Text, true, "0001111110", 3, 3},
    {"ShiftTextAboveAnchorOnTickedItem", "0001000000", 8, 3, On::Text, true, "0001111110", 3, 3},
    {"ShiftBoxBelowAnchorEndsWithItemTicked", "0000000000", 2, 7, On::TickBox, true, "0011111100",
     7, 7},
    {"ShiftBoxAboveAnchorEndsWithItemTicked", "0000000000", 8, 3, On::TickBox, true, "0001111110",
     3, 3},
    {"ShiftBoxOnTickedAnchorKeepsItTicked", "0000010000", 5, 5, On::TickBox, true, "0000010000", 5,
     5},
    {"ShiftTextOnAnchorTicksIt", "0000000000", 5, 5, On::Text, true, "0000010000", 5, 5},
    {"ShiftRangeKeepsHandTicksInsideAndOutside", "1000100001", 2, 6, On::Text, true, "1011111001",
     6, 6},
    {"ShiftTextOnItemZeroRangesFromAnchor", "0000000000", 5, 0, On::Text, true, "1111110000", 0, 0},
    {"ShiftBoxOnItemZeroAtStart", "0000000000", 0, 0, On::TickBox, true, "1000000000", 0, 0},
    {"FirstShiftPressFromStartAnchor", "0000000000", 0, 5, On::Text, true, "1111110000", 5, 5},
    {"BoxOnItemZeroTogglesAndAnchors", "0000000000", 6, 0, On::TickBox, false, "1000000000", 0, 0},
    {"TextOnItemZeroMovesAnchor", "0000000000", 6, 0, On::Text, false, "0000000000", 0, 0},
    {"NoItemChangesNothing", "0010000000", 5, -1, On::Text, true, "0010000000", -1, 5},
    {"IndexPastTheListIsNoItem", "0010000000", 5, 10, On::TickBox, true, "0010000000", -1, 5},
    {"AnchorLeftFromLongerListingIsClamped", "0000000000", 40, 6, On::Text, true, "0000001111", 6,
     6},
};

INSTANTIATE_TEST_SUITE_P(Table, PressOnTheList, testing::ValuesIn(pressCases),
                         [](const testing::TestParamInfo<PressCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(PressOnTheList, SequenceOfShiftPressesChainsFromEachPressedItem) {
  Ticks ticks = ticksOf("0000000000");
  int anchor = 0;
  anchor = press(ticks, 2, anchor, false, On::Text).anchorItem;
  anchor = press(ticks, 4, anchor, true, On::Text).anchorItem;
  EXPECT_EQ(textOf(ticks), "0011100000");
  anchor = press(ticks, 8, anchor, false, On::TickBox).anchorItem; // unranged toggle, new anchor
  anchor = press(ticks, 9, anchor, true, On::TickBox).anchorItem;
  EXPECT_EQ(textOf(ticks), "0011100011");
  EXPECT_EQ(anchor, 9);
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

TEST(SetAll, TicksAndUnticksEveryItemIncludingItemZero) {
  Ticks ticks = ticksOf("0100000001");
  setAll(ticks, true);
  EXPECT_EQ(textOf(ticks), "1111111111");
  setAll(ticks, false);
  EXPECT_EQ(textOf(ticks), "0000000000");
  EXPECT_FALSE(anyTicked(ticks));
}

} // namespace
} // namespace sdcb
