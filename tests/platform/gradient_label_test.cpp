/*
 * Checks GradientLabel with Qt's test tools: a table of mouse actions counts the clicked signals
 * each one gives on a fresh label, and a grabbed image shows the gradient behind the text.
 */
#include "platform/gradient_label.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace sdcb {
namespace {

TEST(GradientLabelTest, OnlyALeftClickOnTheLabelIsAClick) {
  struct Case {
    const char* name;
    std::function<void(GradientLabel*)> act;
    int clicks;
  };
  // The point lies inside the 250 by 19 size each case gives the label, so only the button or the
  // release point decides whether a click is counted.
  const QPoint inside(125, 9);
  const Case cases[] = {
      {"left click", [&](GradientLabel* l) { QTest::mouseClick(l, Qt::LeftButton, {}, inside); },
       1},
      {"right click", [&](GradientLabel* l) { QTest::mouseClick(l, Qt::RightButton, {}, inside); },
       0},
      {"released outside",
       [&](GradientLabel* l) {
         QTest::mousePress(l, Qt::LeftButton, {}, inside);
         // The release at x 400 is past the label's 250-pixel width, so this press and release
         // count as no click.
         QTest::mouseRelease(l, Qt::LeftButton, {}, QPoint(400, 9));
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GradientLabel label;
    label.resize(250, 19);
    QSignalSpy clicks(&label, &GradientLabel::clicked);
    c.act(&label);
    EXPECT_EQ(clicks.count(), c.clicks);
  }
}

TEST(GradientLabelTest, PaintsWhiteToGreyBehindBlueCentredText) {
  GradientLabel label;
  label.setText(QStringLiteral("x"));
  label.resize(250, 19);
  EXPECT_EQ(label.alignment(), Qt::AlignCenter);
  EXPECT_TRUE(label.font().italic());
  EXPECT_TRUE(label.font().underline());
  EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(Qt::blue));
  const QImage image = label.grab().toImage();
  // Both edge columns are far from the one centred character, so they show the gradient and not
  // the blue text: white at the left, grey near 0x80 at the right.
  const QColor left = image.pixelColor(0, 1);
  const QColor right = image.pixelColor(image.width() - 1, 1);
  EXPECT_GE(left.red(), 250);
  EXPECT_NEAR(right.red(), 0x80, 4);
  EXPECT_NEAR(right.green(), 0x80, 4);
}

} // namespace
} // namespace sdcb
