/*
 * Tests CheckList, a list of text items, each with its own tick box, that reports presses as
 * MouseDown and tick changes from the user as CheckClick. The fixture shows a five item list and
 * logs each signal with the current item and the tick that the handler saw at that moment, so the
 * order and timing of state changes can be compared as strings. Parameterised suites cover mouse
 * and Space handling, keyboard navigation, bulk tick changes and item texts. Separate tests cover
 * handler re-entry, double clicks, assistive technology, a hundred thousand items and how plain
 * and HTML items paint.
 */
#include "platform/check_list.h"

#include <QAccessible>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using sdcb::CheckList;

namespace {

// Builds n distinct item texts that differ only in the trailing number, for example item3.avi for
// i equal to 3.
std::vector<std::string> numbered(int n) {
  std::vector<std::string> texts;
  texts.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    texts.push_back("/mnt/sd/2024_01_02/0/item" + std::to_string(i) + ".avi");
  return texts;
}

// Only Shift is spelled out, because the event cases use no other modifier.
QString modifierText(Qt::KeyboardModifiers modifiers) {
  return modifiers & Qt::ShiftModifier ? QStringLiteral("+shift") : QString();
}

// Every button other than left and right is logged as other, so a middle press shows as down
// other.
QString buttonText(Qt::MouseButton button) {
  switch (button) {
  case Qt::LeftButton:
    return QStringLiteral("left");
  case Qt::RightButton:
    return QStringLiteral("right");
  default:
    return QStringLiteral("other");
  }
}

// A shown list and a log of what it raises, in order, with the state the handlers saw.
class CheckListTest : public testing::Test {
protected:
  // The list is shown and exposed before any test clicks, so item rectangles and hit testing are
  // real.
  void SetUp() override {
    list.resize(320, 240);
    list.setItems(numbered(5));
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QObject::connect(&list, &CheckList::MouseDown,
                     [this](Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint) {
                       // Read inside the handler, so the log shows whether the press already moved
                       // the current item and what its tick was before any toggle.
                       const int current = list.ItemIndex();
                       log << QStringLiteral("down %1%2 current=%3 ticked=%4")
                                  .arg(buttonText(button), modifierText(modifiers))
                                  .arg(current)
                                  .arg(list.checked(current));
                       // Optional hook that lets a test act from inside MouseDown, while the list
                       // is still handling the press.
                       if (onMouseDown) onMouseDown();
                     });
    QObject::connect(&list, &CheckList::CheckClick, [this](int index) {
      // Logged when the signal arrives, so the tick shown is the state after the toggle.
      log << QStringLiteral("check %1 ticked=%2").arg(index).arg(list.checked(index));
    });
  }

  // The centre of the row's tick box, where a left press toggles.
  QPoint boxPoint(int row) const { return list.checkBoxRect(row).center(); }
  QPoint textPoint(int row) const {
    const QRect box = list.checkBoxRect(row);
    // Twelve pixels past the tick box, on the row's text, where a press selects but must not
    // toggle.
    return {box.right() + 12, box.center().y()};
  }
  QPoint belowLastItem() const {
    // Twenty pixels below the last row, in empty viewport space that belongs to no item.
    return {textPoint(0).x(),
            list.visualRect(list.model()->index(list.count() - 1, 0)).bottom() + 20};
  }

  CheckList list;
  QStringList log;
  std::function<void()> onMouseDown;
};

// How a case acts on the list: a press on a tick box, on the text, below all items, or Space on
// the current item.
enum class Action { BoxPress, TextPress, PressBelowItems, SpaceKey };

struct EventCase {
  const char* name;
  Action action;
  Qt::MouseButton button;
  Qt::KeyboardModifiers modifiers;
  int row;            // the item acted on
  bool tickedBefore;  // that item's tick before the action
  QStringList events; // what the list raises, in order
  int currentAfter;   // ItemIndex afterwards; the list starts with item 1 current
};

class CheckListEventOrder : public CheckListTest, public testing::WithParamInterface<EventCase> {};

TEST_P(CheckListEventOrder, raisesItsEventsInOrderAndTogglesOnlyFromTheBox) {
  const EventCase& c = GetParam();
  // Every case starts with item 1 current, so a case can tell whether its action moved the current
  // item.
  list.setItemIndex(1);
  list.setChecked(c.row, c.tickedBefore);
  const std::vector<char> before = list.ticks();

  switch (c.action) {
  case Action::BoxPress:
    QTest::mouseClick(list.viewport(), c.button, c.modifiers, boxPoint(c.row));
    break;
  case Action::TextPress:
    QTest::mouseClick(list.viewport(), c.button, c.modifiers, textPoint(c.row));
    break;
  case Action::PressBelowItems:
    QTest::mouseClick(list.viewport(), c.button, c.modifiers, belowLastItem());
    break;
  case Action::SpaceKey:
    list.setItemIndex(c.row);
    QTest::keyClick(&list, Qt::Key_Space, c.modifiers);
    break;
  }

  EXPECT_EQ(log, c.events);
  EXPECT_EQ(list.ItemIndex(), c.currentAfter);
  std::vector<char> expected = before;
  // A tick flips only when the log has both a down and a check entry, or for Space, which raises
  // no MouseDown; every other tick must stay as it was.
  if (c.events.size() == 2 || c.action == Action::SpaceKey)
    expected[static_cast<size_t>(c.row)] = !c.tickedBefore;
  EXPECT_EQ(list.ticks(), expected);
}

// A named constant, since the case initialisers below need a KeyboardModifiers value and not a
// bare enum.
const Qt::KeyboardModifiers noKeys = Qt::NoModifier;

INSTANTIATE_TEST_SUITE_P(
    Presses, CheckListEventOrder,
    testing::Values(
        EventCase{"leftOnBox",
                  Action::BoxPress,
                  Qt::LeftButton,
                  noKeys,
                  3,
                  false,
                  {"down left current=3 ticked=0", "check 3 ticked=1"},
                  3},
        EventCase{"leftOnBoxOfTickedItem",
                  Action::BoxPress,
                  Qt::LeftButton,
                  noKeys,
                  3,
                  true,
                  {"down left current=3 ticked=1", "check 3 ticked=0"},
                  3},
        EventCase{"leftOnBoxOfFirstItem",
                  Action::BoxPress,
                  Qt::LeftButton,
                  noKeys,
                  0,
                  false,
                  {"down left current=0 ticked=0", "check 0 ticked=1"},
                  0},
        EventCase{"shiftLeftOnBox",
                  Action::BoxPress,
                  Qt::LeftButton,
                  Qt::ShiftModifier,
                  4,
                  false,
                  {"down left+shift current=4 ticked=0", "check 4 ticked=1"},
                  4},
        EventCase{"leftOnText",
                  Action::TextPress,
                  Qt::LeftButton,
                  noKeys,
                  2,
                  false,
                  {"down left current=2 ticked=0"},
                  2},
        EventCase{
            "leftBelowItems", Action::PressBelowItems, Qt::LeftButton, noKeys, 0, false, {}, 1},
        EventCase{"rightOnBox",
                  Action::BoxPress,
                  Qt::RightButton,
                  noKeys,
                  3,
                  false,
                  {"down right current=3 ticked=0"},
                  3},
        EventCase{"middleOnText",
                  Action::TextPress,
                  Qt::MiddleButton,
                  noKeys,
                  4,
                  true,
                  {"down other current=4 ticked=1"},
                  4},
        EventCase{"rightBelowItems",
                  Action::PressBelowItems,
                  Qt::RightButton,
                  noKeys,
                  0,
                  false,
                  {"down right current=1 ticked=0"},
                  1},
        EventCase{
            "space", Action::SpaceKey, Qt::NoButton, noKeys, 2, false, {"check 2 ticked=1"}, 2},
        EventCase{"spaceOnTickedItem",
                  Action::SpaceKey,
                  Qt::NoButton,
                  noKeys,
                  2,
                  true,
                  {"check 2 ticked=0"},
                  2}),
    [](const testing::TestParamInfo<EventCase>& info) { return std::string(info.param.name); });

// With no current item, Space has nothing to toggle: no signal and no tick changes.
TEST_F(CheckListTest, spaceWithoutCurrentItemDoesNothing) {
  list.setItemIndex(-1);
  QTest::keyClick(&list, Qt::Key_Space);
  EXPECT_TRUE(log.isEmpty());
  EXPECT_EQ(list.ticks(), std::vector<char>(5, 0));
}

// The handler ticks item 2, then the list's own toggle flips that new state back, so CheckClick
// reports ticked=0 and the item ends unticked.
TEST_F(CheckListTest, mouseDownHandlerRunsBeforeTheToggle) {
  // A handler that ticks the pressed item sees it unticked again by the list's own toggle.
  onMouseDown = [this] { list.setChecked(list.ItemIndex(), true); };
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, boxPoint(2));
  EXPECT_EQ(log, QStringList({"down left current=2 ticked=0", "check 2 ticked=0"}));
  EXPECT_FALSE(list.checked(2));
}

// skipPendingToggle called during the first MouseDown stops that press's toggle only; the counter
// lets the second press through, and it toggles as usual.
TEST_F(CheckListTest, skipPendingToggleCancelsOnlyThePressInProgress) {
  int presses = 0;
  onMouseDown = [&] {
    if (presses++ == 0) list.skipPendingToggle();
  };
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, boxPoint(1));
  EXPECT_EQ(log, QStringList({"down left current=1 ticked=0"}));
  EXPECT_FALSE(list.checked(1));

  log.clear();
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, boxPoint(1));
  EXPECT_EQ(log, QStringList({"down left current=1 ticked=0", "check 1 ticked=1"}));
}

// Replacing the items from inside MouseDown must drop the pending toggle of row 4, which no longer
// exists; the three new items all start unticked.
TEST_F(CheckListTest, refillingTheListDuringMouseDownTogglesNothing) {
  onMouseDown = [this] { list.setItems(numbered(3)); };
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, boxPoint(4));
  EXPECT_EQ(log, QStringList({"down left current=4 ticked=0"}));
  EXPECT_EQ(list.ticks(), std::vector<char>(3, 0));
}

TEST_F(CheckListTest, doubleClickOnTheBoxTogglesOnceAndRaisesOnce) {
  // Through the window, so that the platform turns the second press into a double click.
  QWidget* window = list.window();
  // Converted to window coordinates, because the double click is sent to the top level window
  // rather than the viewport.
  const QPoint at = list.viewport()->mapTo(window, boxPoint(3));
  QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, at);
  // The second press of the double click adds neither a second MouseDown nor a second toggle.
  EXPECT_EQ(log, QStringList({"down left current=3 ticked=0", "check 3 ticked=1"}));
  EXPECT_TRUE(list.checked(3));
}

struct NavigationCase {
  const char* name;
  Qt::Key key;
  int start;
  // Page keys move by a count that depends on the viewport height, so those cases only check the
  // direction.
  int expected; // -1: anywhere after start; -2: anywhere before start
};

class CheckListNavigation : public CheckListTest,
                            public testing::WithParamInterface<NavigationCase> {};

TEST_P(CheckListNavigation, keysMoveTheCurrentItemWithoutTouchingTicks) {
  const NavigationCase& c = GetParam();
  // Two hundred items give room for page moves; every third item is ticked, so any tick changed by
  // a key would show.
  list.setItems(numbered(200));
  list.updateTicks([](std::vector<char>& ticks) {
    for (size_t i = 0; i < ticks.size(); i += 3)
      ticks[i] = 1;
  });
  const std::vector<char> before = list.ticks();
  list.setItemIndex(c.start);
  list.setFocus();

  QTest::keyClick(&list, c.key);

  if (c.expected == -1)
    EXPECT_GT(list.ItemIndex(), c.start);
  else if (c.expected == -2)
    EXPECT_LT(list.ItemIndex(), c.start);
  else
    EXPECT_EQ(list.ItemIndex(), c.expected);
  EXPECT_EQ(list.ticks(), before);
  // Navigation keys raise neither MouseDown nor CheckClick.
  EXPECT_TRUE(log.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Keys, CheckListNavigation,
                         testing::Values(NavigationCase{"down", Qt::Key_Down, 10, 11},
                                         NavigationCase{"up", Qt::Key_Up, 10, 9},
                                         NavigationCase{"home", Qt::Key_Home, 10, 0},
                                         NavigationCase{"end", Qt::Key_End, 10, 199},
                                         NavigationCase{"pageDown", Qt::Key_PageDown, 10, -1},
                                         NavigationCase{"pageUp", Qt::Key_PageUp, 150, -2}),
                         [](const testing::TestParamInfo<NavigationCase>& info) {
                           return std::string(info.param.name);
                         });

struct BulkCase {
  const char* name;
  std::function<void(CheckList&)> change;
  // The initial ticks 1 0 1 0 0 come from the two setChecked calls made before the spies are
  // created, so those calls are not counted.
  std::vector<char> expected; // starting from ticks 1 0 1 0 0
  // How many dataChanged notifications the change must send; zero when nothing changed.
  int dataChanges;
};

class CheckListBulkTicks : public CheckListTest, public testing::WithParamInterface<BulkCase> {};

TEST_P(CheckListBulkTicks, changeTicksQuietlyWithOneNotification) {
  const BulkCase& c = GetParam();
  list.setChecked(0, true);
  list.setChecked(2, true);
  QSignalSpy changes(list.model(), &QAbstractItemModel::dataChanged);
  QSignalSpy checkClicks(&list, &CheckList::CheckClick);
  QSignalSpy mouseDowns(&list, &CheckList::MouseDown);

  c.change(list);

  EXPECT_EQ(list.ticks(), c.expected);
  EXPECT_EQ(changes.count(), c.dataChanges);
  EXPECT_EQ(checkClicks.count(), 0);
  EXPECT_EQ(mouseDowns.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, CheckListBulkTicks,
    testing::Values(
        BulkCase{"checkAll", [](CheckList& l) { l.CheckAll(); }, {1, 1, 1, 1, 1}, 1},
        BulkCase{"unCheckAll", [](CheckList& l) { l.UnCheckAll(); }, {0, 0, 0, 0, 0}, 1},
        BulkCase{"checkAllTwice",
                 [](CheckList& l) {
                   // The second CheckAll finds every item ticked already and sends nothing, so the
                   // total stays at one.
                   l.CheckAll();
                   l.CheckAll();
                 },
                 {1, 1, 1, 1, 1},
                 1},
        BulkCase{"updateTicksRange",
                 [](CheckList& l) { l.updateTicks([](std::vector<char>& t) { t[3] = t[4] = 1; }); },
                 {1, 0, 1, 1, 1},
                 1},
        BulkCase{"updateTicksThatShrinksKeepsEveryItem",
                 [](CheckList& l) { l.updateTicks([](std::vector<char>& t) { t.pop_back(); }); },
                 {1, 0, 1, 0, 0},
                 0},
        BulkCase{"updateTicksThatGrowsKeepsTheLength",
                 [](CheckList& l) { l.updateTicks([](std::vector<char>& t) { t.assign(9, 7); }); },
                 {1, 1, 1, 1, 1},
                 1},
        BulkCase{"setCheckedToItsOwnState",
                 [](CheckList& l) { l.setChecked(0, true); },
                 {1, 0, 1, 0, 0},
                 0},
        BulkCase{"setCheckedOutOfRange",
                 [](CheckList& l) {
                   // Rows -1 and 5 are outside the five items and must be ignored without any
                   // notification.
                   l.setChecked(-1, true);
                   l.setChecked(5, true);
                 },
                 {1, 0, 1, 0, 0},
                 0}),
    [](const testing::TestParamInfo<BulkCase>& info) { return std::string(info.param.name); });

// Each item is exposed as a checkable list item named by its text, with the list as its parent.
TEST_F(CheckListTest, assistiveTechnologyTogglesAnItemAsSpaceDoes) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&list);
  ASSERT_EQ(iface->role(), QAccessible::List);
  ASSERT_EQ(iface->childCount(), 5);
  QAccessibleInterface* item = iface->child(2);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->role(), QAccessible::ListItem);
  EXPECT_EQ(item->text(QAccessible::Name), QStringLiteral("/mnt/sd/2024_01_02/0/item2.avi"));
  EXPECT_TRUE(item->state().checkable);
  EXPECT_FALSE(item->state().checked);
  EXPECT_EQ(item->parent(), iface);
  EXPECT_EQ(iface->indexOfChild(item), 2);

  // The toggle action behaves like Space: only a check entry is logged, no MouseDown, and the item
  // becomes current.
  item->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_EQ(log, QStringList{"check 2 ticked=1"});
  EXPECT_EQ(list.ItemIndex(), 2);
  EXPECT_TRUE(item->state().checked);

  // New items: the old item interfaces are gone, the new ones speak of the new items.
  list.setItems(numbered(3));
  // After setItems the list reports the new count, and a freshly fetched child reflects the new
  // unticked item.
  EXPECT_EQ(iface->childCount(), 3);
  QAccessibleInterface* fresh = iface->child(2);
  ASSERT_NE(fresh, nullptr);
  EXPECT_FALSE(fresh->state().checked);
  list.setEnabled(false);
  // On a disabled list the toggle action must leave the tick alone.
  fresh->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_FALSE(list.checked(2));
}

// setItems discards all old state: ticks are cleared and the current item becomes -1 even if one
// was set.
TEST_F(CheckListTest, setItemsReplacesEverythingUntickedWithNoCurrentItem) {
  list.CheckAll();
  list.setItemIndex(2);
  list.setItems(numbered(2));
  EXPECT_EQ(list.count(), 2);
  EXPECT_EQ(list.ticks(), std::vector<char>(2, 0));
  EXPECT_EQ(list.ItemIndex(), -1);
  EXPECT_EQ(list.texts(), numbered(2));
}

// Checks that ticks, End and hit testing still work at the end of a very long list.
TEST_F(CheckListTest, holdsAHundredThousandItemsAndActsOnTheLast) {
  constexpr int n = 100000;
  list.setItems(numbered(n));
  ASSERT_EQ(list.count(), n);
  list.CheckAll();
  EXPECT_EQ(std::count(list.ticks().begin(), list.ticks().end(), 1), n);

  list.setItemIndex(0);
  list.setFocus();
  QTest::keyClick(&list, Qt::Key_End);
  ASSERT_EQ(list.ItemIndex(), n - 1);
  // End must scroll the last row into view, or the click below would land outside the viewport.
  ASSERT_TRUE(list.viewport()->rect().contains(boxPoint(n - 1)));
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, boxPoint(n - 1));
  // The last item was ticked by CheckAll, so the press sees ticked=1 and the toggle leaves it at
  // 0.
  EXPECT_EQ(log, QStringList({"down left current=99999 ticked=1", "check 99999 ticked=0"}));
  EXPECT_EQ(std::count(list.ticks().begin(), list.ticks().end(), 1), n - 1);
}

struct TextCase {
  const char* name;
  std::string text;
  bool html;
  // The text the model returns for display, which is also the name given to assistive technology.
  QString shown; // the item's plain text for display and assistive technology
};

class CheckListTexts : public CheckListTest, public testing::WithParamInterface<TextCase> {};

TEST_P(CheckListTexts, itemsExposeTheirPlainTextAndTickToAssistiveTechnology) {
  const TextCase& c = GetParam();
  // Row 0 is a plain item and row 1 is the case's item, ticked, so the checked state can be told
  // apart per row.
  list.clear();
  list.addItem("/mnt/sd/first.avi");
  if (c.html)
    list.addHtmlItem(QString::fromStdString(c.text));
  else
    list.addItem(c.text);
  list.setChecked(1, true);

  EXPECT_EQ(list.model()->index(1, 0).data().toString(), c.shown);
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&list);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->role(), QAccessible::List);
  ASSERT_EQ(accessible->childCount(), 2);
  for (int row = 0; row < 2; ++row) {
    QAccessibleInterface* item = accessible->child(row);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->role(), QAccessible::ListItem);
    EXPECT_TRUE(item->state().checkable);
    EXPECT_EQ(bool(item->state().checked), row == 1);
  }
  EXPECT_EQ(accessible->child(0)->text(QAccessible::Name), QStringLiteral("/mnt/sd/first.avi"));
  EXPECT_EQ(accessible->child(1)->text(QAccessible::Name), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CheckListTexts,
    testing::Values(TextCase{"plainMarkupStaysLiteral", "<b>x</b>", false, "<b>x</b>"},
                    TextCase{"plainBytesAreLatin1", "/mnt/sd/\xE9t\xE9.avi", false,
                             QString::fromUtf8("/mnt/sd/\xC3\xA9t\xC3\xA9.avi")},
                    TextCase{"plainUtf8BytesAreUtf8", "/mnt/sd/caf\xC3\xA9_0800.avi", false,
                             QString::fromUtf8("/mnt/sd/caf\xC3\xA9_0800.avi")},
                    TextCase{"plainEntityStaysLiteral", "a&amp;b", false, "a&amp;b"},
                    TextCase{"htmlShowsItsWords", "<b><u>search files on sd card </u></b>", true,
                             "search files on sd card "}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// The painted ink of item 0's text: its width and the number of inked pixels.
struct Ink {
  int width = 0;
  int pixels = 0;
};

// Measures the first row's text by scanning a grab of the viewport for pixels that differ from the
// background.
Ink inkOfFirstItem(CheckList& list) {
  // No current item, so no selection highlight tints the row and counts as ink.
  list.setItemIndex(-1);
  // Lets the list repaint with the new items before the grab.
  QCoreApplication::processEvents();
  const QImage image = list.viewport()->grab().toImage();
  const QRect box = list.checkBoxRect(0);
  const QRect row = list.visualRect(list.model()->index(0, 0));
  // The background is sampled just right of the tick box on the row's top line, assumed free of
  // text.
  const QRgb background = image.pixel(box.right() + 2, row.top());
  Ink ink;
  int first = -1;
  for (int x = box.right() + 2; x < image.width(); ++x) {
    bool inked = false;
    for (int y = row.top(); y <= row.bottom(); ++y) {
      if (image.pixel(x, y) != background) {
        inked = true;
        ++ink.pixels;
      }
    }
    if (inked) {
      if (first < 0) first = x;
      // Width runs from the first inked column to the last one seen so far, so gaps between
      // letters are included.
      ink.width = x - first + 1;
    }
  }
  return ink;
}

TEST_F(CheckListTest, plainItemsDrawMarkupLiterallyAndHtmlItemsRenderIt) {
  const QFontMetrics metrics(list.font());

  list.clear();
  list.addItem("<b>x</b>");
  const Ink literal = inkOfFirstItem(list);
  // Three quarters of the full string's advance leaves room for rendering differences while still
  // proving the tags themselves were drawn.
  EXPECT_GE(literal.width, metrics.horizontalAdvance(QStringLiteral("<b>x</b>")) * 3 / 4);

  list.clear();
  list.addItem("x");
  const Ink plainX = inkOfFirstItem(list);

  list.clear();
  list.addHtmlItem(QStringLiteral("<b>x</b>"));
  const Ink boldX = inkOfFirstItem(list);
  EXPECT_GT(boldX.width, 0);
  // The HTML item draws only the bold x: narrower than two x's, yet with more inked pixels than a
  // plain x.
  EXPECT_LE(boldX.width, metrics.horizontalAdvance(QStringLiteral("xx")));
  EXPECT_GT(boldX.pixels, plainX.pixels);
}

} // namespace
