// Ticking files in the real window: presses on the list, Space, select-all and the date range.
#include "support/form_fixture.h"

#include "platform/check_list.h"
#include "platform/date_picker.h"
#include "platform/glow_button.h"
#include "platform/html_check_box.h"

#include <QAccessible>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// This builds n entries, one day each from 2015_04_01, with the day zero-padded below ten. For
// example, i=9 gives '/mnt/sd/2015_04_10/0/rec_9.avi'.
std::vector<std::string> aviEntries(int n) {
  std::vector<std::string> entries;
  for (int i = 0; i < n; ++i)
    entries.push_back("/mnt/sd/2015_04_" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1) +
                      "/0/rec_" + std::to_string(i) + ".avi");
  return entries;
}

// Each ticked item becomes 'x' and each other item '.', so the state reads like the table's
// patterns.
std::string tickString(const sdcb::CheckList& list) {
  std::string s;
  for (char t : list.ticks())
    s += t ? 'x' : '.';
  return s;
}

// The pattern must be at least as long as the list. An 'x' at position i ticks item i, and any
// other character unticks it.
void setTicks(sdcb::CheckList& list, const std::string& pattern) {
  list.updateTicks([&](std::vector<char>& ticks) {
    for (std::size_t i = 0; i < ticks.size(); ++i)
      ticks[i] = pattern[i] == 'x';
  });
}

class SelectionWindow : public testing::Test {
protected:
  void SetUp() override {
    form = f.make();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // Ten entries match the ten-character patterns of the press table.
    form->HTMLCheckList1->setItems(aviEntries(10));
  }
  // With onBox the press lands on the checkbox centre; otherwise it lands 60 pixels to the right
  // of the box on the same row, on the item's text. The empty-box assert catches an item that is
  // not laid out.
  void press(int item, bool onBox, bool shift) {
    sdcb::CheckList* list = form->HTMLCheckList1;
    const QRect box = list->checkBoxRect(item);
    ASSERT_FALSE(box.isEmpty());
    const QPoint at = onBox ? box.center() : QPoint(box.right() + 60, box.center().y());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, shift ? Qt::ShiftModifier : Qt::NoModifier,
                      at);
  }
  // Download and Play must always agree, and their shared enabled state is returned.
  bool transferButtons() const {
    EXPECT_EQ(form->Download_AdvGlowButton->isEnabled(), form->Play_AdvGlowButton->isEnabled());
    return form->Download_AdvGlowButton->isEnabled();
  }

  FormFixture f;
  std::unique_ptr<TForm1> form;
};

// before and after are tick patterns, anchor is the AnchorItem set before the press, and item is
// the pressed row.
struct PressCase {
  const char* name;
  const char* before;
  int anchor;
  int item;
  bool onBox;
  bool shift;
  const char* after;
};

class SelectionPresses : public SelectionWindow, public testing::WithParamInterface<PressCase> {};

TEST_P(SelectionPresses, TickAsTheRulesSayAndKeepTheButtonsTruthful) {
  const PressCase& c = GetParam();
  setTicks(*form->HTMLCheckList1, c.before);
  form->State.AnchorItem = c.anchor;
  press(c.item, c.onBox, c.shift);
  EXPECT_EQ(tickString(*form->HTMLCheckList1), c.after);
  EXPECT_EQ(form->State.CurrentItem, c.item);
  EXPECT_EQ(form->State.AnchorItem, c.item);
  EXPECT_EQ(form->HTMLCheckList1->ItemIndex(), c.item);
  const bool anyTicked = std::string(c.after).find('x') != std::string::npos;
  // Buttons are only checked for presses that may change ticks; a plain press on text toggles
  // nothing.
  if (c.onBox || c.shift) {
    EXPECT_EQ(transferButtons(), anyTicked);
  }
}

// In ShiftTextUpwardTicksAndNeverUnticks, the anchor is 8 and the Shift press is on 3, so items 3
// to 8 are ticked while 4, 5, 7 and 8 stay ticked, giving '...xxxxxx.'. An anchor of 40 is clamped
// to the last item, 9, so a Shift press on 6 ticks 6 to 9.
INSTANTIATE_TEST_SUITE_P(
    Table, SelectionPresses,
    testing::Values(
        PressCase{"BoxTogglesOn", "..........", 2, 5, true, false, ".....x...."},
        PressCase{"BoxTogglesOff", ".....x....", 2, 5, true, false, ".........."},
        PressCase{"TextTogglesNothing", "..x.......", 2, 5, false, false, "..x......."},
        PressCase{"ShiftTextDownward", "..........", 2, 5, false, true, "..xxxx...."},
        PressCase{"ShiftTextUpwardTicksAndNeverUnticks", "....xx.xx.", 8, 3, false, true,
                  "...xxxxxx."},
        PressCase{"ShiftBoxDownwardEndsTicked", "..........", 2, 7, true, true, "..xxxxxx.."},
        PressCase{"ShiftBoxUpwardEndsTicked", "..........", 8, 3, true, true, "...xxxxxx."},
        PressCase{"ShiftBoxOnTheAnchorStaysTicked", "....x.....", 4, 4, true, true, "....x....."},
        PressCase{"ShiftTextOnTheAnchor", "..........", 4, 4, false, true, "....x....."},
        PressCase{"ItemZeroEndsARange", "..........", 5, 0, false, true, "xxxxxx...."},
        PressCase{"ItemZeroBoxToggles", "..........", 5, 0, true, false, "x........."},
        PressCase{"FromItemZeroAfterStart", "..........", 0, 5, false, true, "xxxxxx...."},
        PressCase{"ShiftTextOnATickedItemKeepsItTicked", "...x......", 8, 3, false, true,
                  "...xxxxxx."},
        PressCase{"ShiftRangeKeepsHandTicksInsideAndOutside", "x...x....x", 2, 6, false, true,
                  "x.xxxxx..x"},
        PressCase{"ShiftBoxOnItemZeroAtStartTicksIt", "..........", 0, 0, true, true, "x........."},
        PressCase{"TextOnItemZeroMovesTheAnchorOnly", "..........", 6, 0, false, false,
                  ".........."},
        PressCase{"AnchorLeftFromALongerListingIsClamped", "..........", 40, 6, false, true,
                  "......xxxx"}),
    [](const testing::TestParamInfo<PressCase>& info) { return std::string(info.param.name); });

// Every press moves the anchor. A text press on 2, then a Shift press on 4, ticks 2 to 4. A box
// press on 8 toggles it and anchors there, and a Shift box press on 9 ticks 8 to 9.
TEST_F(SelectionWindow, ShiftPressesChainFromEachPressedItem) {
  press(2, false, false);
  press(4, false, true);
  EXPECT_EQ(tickString(*form->HTMLCheckList1), "..xxx.....");
  press(8, true, false); // a toggle without a range, and the new anchor
  press(9, true, true);
  EXPECT_EQ(tickString(*form->HTMLCheckList1), "..xxx...xx");
  EXPECT_EQ(form->State.AnchorItem, 9);
  EXPECT_TRUE(transferButtons());
}

TEST_F(SelectionWindow, APressBelowTheLastItemChangesNothing) {
  form->HTMLCheckList1->setItems(aviEntries(3));
  press(1, false, false);
  // The point is 5 pixels above the viewport's bottom, below the last of three items, and Shift is
  // held.
  const QPoint below(20, form->HTMLCheckList1->viewport()->height() - 5);
  QTest::mouseClick(form->HTMLCheckList1->viewport(), Qt::LeftButton, Qt::ShiftModifier, below);
  EXPECT_EQ(form->State.CurrentItem, 1);
  EXPECT_EQ(form->State.AnchorItem, 1);
  EXPECT_EQ(tickString(*form->HTMLCheckList1), "...");
}

TEST_F(SelectionWindow, SpaceTogglesTheCurrentItemAndTheButtonsFollow) {
  press(3, false, false);
  // Space acts on the current item set by the earlier press, and the list must have focus.
  form->HTMLCheckList1->setFocus();
  QTest::keyClick(form->HTMLCheckList1, Qt::Key_Space);
  EXPECT_EQ(tickString(*form->HTMLCheckList1), "...x......");
  EXPECT_TRUE(transferButtons());
  QTest::keyClick(form->HTMLCheckList1, Qt::Key_Space);
  EXPECT_EQ(tickString(*form->HTMLCheckList1), "..........");
  EXPECT_FALSE(transferButtons());
}

TEST_F(SelectionWindow, SelectAllTicksAndUnticksEverythingAndResetsTheDateBox) {
  // The date box is checked and Reboot disabled first, so the test sees select-all uncheck the one
  // and enable the other.
  form->vonbis_checkbox->setChecked(true);
  form->Reboot_AdvGlowButton->setEnabled(false);
  QTest::mouseClick(form->SelectAll_CheckBox, Qt::LeftButton, {}, QPoint(6, 10));
  ASSERT_TRUE(form->SelectAll_CheckBox->isChecked());
  EXPECT_EQ(tickString(*form->HTMLCheckList1), "xxxxxxxxxx");
  EXPECT_FALSE(form->vonbis_checkbox->isChecked());
  EXPECT_TRUE(transferButtons());
  EXPECT_TRUE(form->Reboot_AdvGlowButton->isEnabled());
  QTest::mouseClick(form->SelectAll_CheckBox, Qt::LeftButton, {}, QPoint(6, 10));
  EXPECT_EQ(tickString(*form->HTMLCheckList1), "..........");
  EXPECT_FALSE(transferButtons());
}

// With an empty list, each box must end unchecked after its click, and the transfer buttons stay
// off.
TEST_F(SelectionWindow, SelectAllAndTheDateBoxOnAnEmptyListUntickThemselves) {
  form->HTMLCheckList1->clear();
  for (sdcb::HtmlCheckBox* box : {form->SelectAll_CheckBox, form->vonbis_checkbox}) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, 10));
    EXPECT_FALSE(box->isChecked());
  }
  EXPECT_FALSE(transferButtons());
}

TEST_F(SelectionWindow, TheDateBoxTicksTheRangeKeepsHandTicksAndUntickingClearsAll) {
  // The dates 3 to 5 April tick items 2 to 4, whose entries are 2015_04_03 to 2015_04_05, and item
  // 0, ticked by hand, stays ticked. Unchecking the date box clears every tick, including hand
  // ticks.
  setTicks(*form->HTMLCheckList1, "x.........");
  form->Ab_Date->setDateKeepTime(QDate(2015, 4, 3));
  form->Bis_Date->setDateKeepTime(QDate(2015, 4, 5));
  QTest::mouseClick(form->vonbis_checkbox, Qt::LeftButton, {}, QPoint(6, 10));
  EXPECT_EQ(tickString(*form->HTMLCheckList1), "x.xxx.....");
  EXPECT_TRUE(transferButtons());
  QTest::mouseClick(form->vonbis_checkbox, Qt::LeftButton, {}, QPoint(6, 10));
  EXPECT_EQ(tickString(*form->HTMLCheckList1), "..........");
  EXPECT_FALSE(transferButtons());
}

// Moving "from" past "to" raises "to" to the same date with 23:59:59. Moving "to" before "from"
// lowers "from" to that date with 00:00:01.
TEST_F(SelectionWindow, ThePickersKeepFromNoLaterThanTo) {
  form->Ab_Date->setDateKeepTime(QDate(2015, 1, 1));
  form->Bis_Date->setDateKeepTime(QDate(2015, 2, 1));
  form->Ab_Date->setFocus();
  form->Ab_Date->setSelectedSection(QDateTimeEdit::YearSection);
  QTest::keyClick(form->Ab_Date, Qt::Key_Up); // the user moves "from" a year on
  EXPECT_EQ(form->Ab_Date->date(), QDate(2016, 1, 1));
  EXPECT_EQ(form->Bis_Date->date(), QDate(2016, 1, 1));
  EXPECT_EQ(form->Bis_Date->time(), QTime(23, 59, 59));

  form->Bis_Date->setFocus();
  form->Bis_Date->setSelectedSection(QDateTimeEdit::YearSection);
  QTest::keyClick(form->Bis_Date, Qt::Key_Down); // and "to" back before it
  EXPECT_EQ(form->Bis_Date->date(), QDate(2015, 1, 1));
  EXPECT_EQ(form->Ab_Date->date(), QDate(2015, 1, 1));
  EXPECT_EQ(form->Ab_Date->time(), QTime(0, 0, 1));
}

} // namespace

namespace {

// The helper requires an action interface offering the standard toggle action, then runs it as a
// screen reader would.
void toggleByAssistiveTechnology(QAccessibleInterface* iface) {
  ASSERT_NE(iface, nullptr);
  ASSERT_NE(iface->actionInterface(), nullptr);
  ASSERT_TRUE(
      iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
  iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
}

// A screen reader's or voice control's "Toggle" runs the same handlers as a click.
TEST_F(SelectionWindow, AssistiveTechnologyTicksAsAClickDoes) {
  toggleByAssistiveTechnology(QAccessible::queryAccessibleInterface(form->SelectAll_CheckBox));
  EXPECT_TRUE(form->SelectAll_CheckBox->isChecked());
  EXPECT_EQ(tickString(*form->HTMLCheckList1), "xxxxxxxxxx");
  EXPECT_TRUE(transferButtons());

  toggleByAssistiveTechnology(QAccessible::queryAccessibleInterface(form->SelectAll_CheckBox));
  EXPECT_EQ(tickString(*form->HTMLCheckList1), "..........");
  EXPECT_FALSE(transferButtons());

  // The list exposes one accessible child per item. Toggling child 3 ticks item 3, and its
  // accessible state must report checked.
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(form->HTMLCheckList1);
  ASSERT_EQ(list->childCount(), 10);
  toggleByAssistiveTechnology(list->child(3));
  EXPECT_EQ(tickString(*form->HTMLCheckList1), "...x......");
  EXPECT_TRUE(list->child(3)->state().checked);
  EXPECT_TRUE(transferButtons());
  toggleByAssistiveTechnology(list->child(3));
  EXPECT_FALSE(transferButtons());
}

} // namespace
