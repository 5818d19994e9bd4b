/*
 * Tests ProgressBar, which runs from 0 to 1000 with no text. setPosition clamps its value into
 * that range, and the bar paints a lime part that grows with the position over the window colour.
 */
#include "platform/progress_bar.h"

#include <QImage>
#include <climits>
#include <gtest/gtest.h>

namespace sdcb {
namespace {

TEST(ProgressBarTest, PositionIsClampedToTheBar) {
  struct Case {
    int set;
    int shown;
  };
  // INT_MIN and INT_MAX check that clamping does not overflow.
  const Case cases[] = {{0, 0},  {1, 1},       {500, 500},   {1000, 1000},
                        {-1, 0}, {1001, 1000}, {INT_MIN, 0}, {INT_MAX, 1000}};
  ProgressBar bar;
  EXPECT_EQ(bar.minimum(), 0);
  EXPECT_EQ(bar.maximum(), 1000);
  EXPECT_FALSE(bar.isTextVisible());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    bar.setPosition(c.set);
    EXPECT_EQ(bar.position(), c.shown);
  }
}

// At 202 pixels wide, position 500 is lime through x 100 and window-coloured from x 101. 2000
// clamps to 1000, so it paints like a full bar.
TEST(ProgressBarTest, FilledPartIsLimeOnTheWindowColour) {
  ProgressBar bar;
  bar.resize(202, 17);
  const QColor window = bar.palette().color(QPalette::Window);
  struct Case {
    int position;
    int limeUpToX; // the first x that is window-coloured again
  };
  const Case cases[] = {{0, 1}, {500, 101}, {1000, 201}, {2000, 201}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    bar.setPosition(c.position);
    const QImage image = bar.grab().toImage();
    const int y = image.height() / 2;
    // The pixels one to either side of the edge are checked, never the edge pixel itself. With
    // nothing filled, there is no lime to check.
    if (c.limeUpToX > 1) {
      EXPECT_EQ(image.pixelColor(c.limeUpToX - 1, y), QColor(0x00FF00));
    }
    // When the fill reaches the right end, no window-coloured pixel follows it.
    if (c.limeUpToX < 200) {
      EXPECT_EQ(image.pixelColor(c.limeUpToX + 1, y), window);
    }
  }
}

} // namespace
} // namespace sdcb
