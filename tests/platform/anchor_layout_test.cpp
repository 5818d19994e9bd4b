/*
 * Tests AnchorLayout, which places each child of a widget from the rectangle it had in a fixed
 * design size and a set of anchor flags. The static place function maps a design rectangle, its
 * flags, the design size and the current parent size to the child's rectangle, and the table of
 * cases pins that arithmetic down. The widget tests then check that the live layout gives every
 * child exactly what place computes on each resize, keeps the children's creation order, works
 * when nested, leaves the window's minimum alone and forgets deleted children.
 */
#include "platform/anchor_layout.h"

#include <QTest>
#include <gtest/gtest.h>

namespace sdcb {
namespace {

// The window size the design rectangles below were drawn for; every case is measured against it.
const QSize kDesign(884, 702);

// One placement check: a child's design rectangle and anchor flags, the parent size to place it
// in, and the rectangle place must return.
struct PlaceCase {
  const char* name;
  QRect design;
  int anchors;
  QSize size;
  QRect expected;
};

// Growth of the window in the cases below: 116 wider and 98 higher, or 114 narrower and
// 222 lower.
const PlaceCase kPlaceCases[] = {
    {"file list stretches", {2, 24, 599, 659}, AnchorAll, {1000, 800}, {2, 24, 715, 757}},
    {"file list shrinks", {2, 24, 599, 659}, AnchorAll, {770, 480}, {2, 24, 485, 437}},
    {"top right button moves sideways",
     {618, 133, 60, 26},
     AnchorTop | AnchorRight,
     {1000, 800},
     {734, 133, 60, 26}},
    {"bottom right button follows the corner",
     {800, 653, 60, 26},
     AnchorRight | AnchorBottom,
     {1000, 800},
     {916, 751, 60, 26}},
    {"bottom right button when smaller",
     {800, 653, 60, 26},
     AnchorRight | AnchorBottom,
     {770, 480},
     {686, 431, 60, 26}},
    {"top left box stays", {322, 0, 90, 22}, AnchorLeft | AnchorTop, {1000, 800}, {322, 0, 90, 22}},
    {"unanchored keeps its centre proportional",
     {392, 301, 100, 100},
     0,
     {1768, 1404},
     {834, 652, 100, 100}},
    {"left and right without vertical anchors",
     {100, 341, 200, 20},
     AnchorLeft | AnchorRight,
     {984, 1404},
     {100, 692, 300, 20}},
    {"bottom only moves down", {10, 600, 50, 20}, AnchorBottom, {884, 802}, {10, 700, 50, 20}},
    {"bar along the bottom", {0, 685, 884, 17}, AlignBottom, {1000, 800}, {0, 783, 1000, 17}},
    {"bar along the bottom when smaller",
     {0, 685, 884, 17},
     AlignBottom,
     {770, 480},
     {0, 463, 770, 17}},
};

// Each case is checked twice: at its own size, and at the design size, where place must hand back
// the design rectangle unchanged whatever the flags.
TEST(AnchorLayoutPlaceTest, AnchorsDecideHowAChildFollowsTheParent) {
  for (const PlaceCase& c : kPlaceCases) {
    SCOPED_TRACE(c.name);
    // Worked example, bottom right button at 1000 by 800: the window grew 116 and 98, so x goes
    // 800 to 916 and y 653 to 751 while the size stays 60 by 26.
    EXPECT_EQ(AnchorLayout::place(c.design, c.anchors, kDesign, c.size), c.expected);
    EXPECT_EQ(AnchorLayout::place(c.design, c.anchors, kDesign, kDesign), c.design);
  }
}

// Reuses the placement table, so child i here is case i there and its expected geometry is
// whatever place returns for the new window size.
TEST(AnchorLayoutTest, ResizingTheWindowMovesEveryChildIncludingHiddenOnes) {
  QWidget window;
  auto* layout = new AnchorLayout(&window, kDesign);
  std::vector<QWidget*> children;
  for (const PlaceCase& c : kPlaceCases) {
    children.push_back(new QWidget(&window));
    layout->add(children.back(), c.design, c.anchors);
  }
  // The first child is hidden, yet the loop below still expects it at its computed place, so
  // hidden children are not skipped.
  children.front()->hide();
  // The layout reports the design size as its preferred size, so the window first opens at the
  // size the rectangles were drawn for.
  EXPECT_EQ(layout->sizeHint(), kDesign);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  for (const QSize size : {QSize(1000, 800), QSize(770, 480), QSize(1768, 1404)}) {
    window.resize(size);
    // Resizing only posts the work; processing events lets the layout run before the geometries
    // are read.
    QCoreApplication::processEvents();
    for (std::size_t i = 0; i < children.size(); ++i) {
      const PlaceCase& c = kPlaceCases[i];
      SCOPED_TRACE(c.name);
      EXPECT_EQ(children[i]->geometry(), AnchorLayout::place(c.design, c.anchors, kDesign, size));
    }
  }
}

// The layout must not restack its widgets: children stay in creation order however they were
// added, and the last created is the one on top.
TEST(AnchorLayoutTest, AddingKeepsTheStackingOrder) {
  QWidget window;
  auto* bottom = new QWidget(&window);
  auto* middle = new QWidget(&window);
  auto* top = new QWidget(&window);
  auto* layout = new AnchorLayout(&window, kDesign);
  // Added in another order than created; all three overlap at (50, 50).
  layout->add(top, {0, 0, 100, 100}, AnchorAll);
  layout->add(bottom, {0, 0, 100, 100}, AnchorAll);
  layout->add(middle, {0, 0, 100, 100}, AnchorAll);
  window.resize(kDesign);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // QWidget::children also holds the layout itself, which is why only widget children are
  // collected for the comparison.
  const QObjectList expected{bottom, middle, top};
  QObjectList widgets;
  for (QObject* child : window.children())
    if (child->isWidgetType()) widgets.push_back(child);
  EXPECT_EQ(widgets, expected);
  EXPECT_EQ(window.childAt(50, 50), top);
}

// The inner layout uses the view's own design size of 810 by 607, so it reacts to the view's
// growth rather than the window's.
TEST(AnchorLayoutTest, NestedParentsEachFollowTheirOwnParent) {
  QWidget window;
  auto* outer = new AnchorLayout(&window, kDesign);
  auto* view = new QWidget(&window);
  outer->add(view, {60, 28, 810, 607}, AnchorAll);
  auto* inner = new AnchorLayout(view, {810, 607});
  auto* next = new QWidget(view);
  inner->add(next, {705, 542, 50, 20}, AnchorRight | AnchorBottom);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  window.resize(1000, 800);
  QCoreApplication::processEvents();
  // The view is anchored on all sides, so 810 plus 116 gives 926 and 607 plus 98 gives 705.
  EXPECT_EQ(view->geometry(), QRect(60, 28, 926, 705));
  // Inside the view, which also grew by 116 and 98, the bottom right anchored child moves from
  // 705,542 to 821,640.
  EXPECT_EQ(next->geometry(), QRect(821, 640, 50, 20));
}

// The layout's own minimum must stay below the window's, so adding it does not raise the 770 by
// 480 minimum set beforehand.
TEST(AnchorLayoutTest, LayoutLeavesTheWindowItsOwnMinimum) {
  QWidget window;
  window.setMinimumSize(770, 480);
  auto* layout = new AnchorLayout(&window, kDesign);
  layout->add(new QWidget(&window), {2, 24, 599, 659}, AnchorAll);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(window.minimumSize(), QSize(770, 480));
  EXPECT_LT(layout->minimumSize().width(), 770);
  EXPECT_LT(layout->minimumSize().height(), 480);
}

// Deleting a managed widget must remove its entry, or the next resize would place a destroyed
// widget.
TEST(AnchorLayoutTest, DeletedChildLeavesTheLayout) {
  QWidget window;
  auto* layout = new AnchorLayout(&window, kDesign);
  auto* child = new QWidget(&window);
  layout->add(child, {0, 0, 10, 10}, AnchorAll);
  layout->add(new QWidget(&window), {0, 0, 10, 10}, AnchorAll);
  ASSERT_EQ(layout->count(), 2);
  delete child;
  EXPECT_EQ(layout->count(), 1);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.resize(900, 710); // must not touch the deleted widget
}

} // namespace
} // namespace sdcb
