/*
 * Checks GlowButton, which paints its face with colours chosen by its glow state. faceColors maps
 * each state to the two halves' gradient ends and a border colour. The fixture stacks two buttons
 * in a layout, and moving the mouse onto m_other is how the mouse is taken off m_button. Tests
 * check the state that mouse and enabled status produce, the colour table and the painted pixels,
 * the end of hover, keyboard clicks, and a disabled button ignoring input.
 */
#include "platform/glow_button.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace sdcb {
namespace {

using State = GlowButton::GlowState;

// Compares colours channel by channel with a tolerance of 8, so small shading differences in
// painting do not fail pixel checks. Alpha is not compared.
bool near(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 &&
         std::abs(a.blue() - b.blue()) <= 8;
}

class GlowButtonTest : public ::testing::Test {
protected:
  void SetUp() override {
    auto* layout = new QVBoxLayout(&m_host);
    m_other = new GlowButton(&m_host);
    m_other->setText(QStringLiteral("other"));
    m_button = new GlowButton(&m_host);
    m_button->setText(QStringLiteral("Download"));
    layout->addWidget(m_other);
    layout->addWidget(m_button);
    // A fixed 60 by 26 size makes the point (30, 13) its centre.
    m_button->setFixedSize(60, 26);
    m_host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_host));
    // Start with the mouse on neither button, whatever an earlier test left.
    QTest::mouseMove(&m_host, QPoint(1, 1));
  }

  QWidget m_host;
  GlowButton* m_other = nullptr;
  GlowButton* m_button = nullptr;
};

struct StateCase {
  const char* name;
  std::function<void(GlowButton*)> act;
  State state;
  GlowButton::FaceColors colors;
};

TEST_F(GlowButtonTest, MouseAndEnabledStateChooseTheFaceColours) {
  const QPoint inside(30, 13);
  const StateCase cases[] = {
      {"untouched",
       [](GlowButton*) {},
       State::Normal,
       {Qt::white, Qt::white, QColor(0xC0C0C0), Qt::white, QColor(0xC0C0C0)}},
      {"mouse over",
       [&](GlowButton* b) { QTest::mouseMove(b, inside); },
       State::Hover,
       {QColor(0xE1F0F5), QColor(0xB2D2F9), QColor(0xADC8F5), QColor(0xF4F8FF), Qt::blue}},
      {"mouse held down",
       [&](GlowButton* b) {
         QTest::mouseMove(b, inside);
         QTest::mousePress(b, Qt::LeftButton, {}, inside);
       },
       State::Pressed,
       {QColor(0xCAD8F5), QColor(0xA0BDF9), QColor(0x9CB4F5), QColor(0xDCDFFF), QColor(0x000080)}},
      {"disabled under the mouse",
       [&](GlowButton* b) {
         b->setEnabled(false);
         QTest::mouseMove(b, inside);
       },
       State::Disabled,
       {QColor(0xF2F2F2), QColor(0xF2F2F2), QColor(0xB6B6B6), QColor(0xF2F2F2), QColor(0x808080)}},
  };
  for (const StateCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with the mouse on the other button and the button enabled, so no state
    // leaks in from the previous case.
    QTest::mouseMove(m_other, QPoint(5, 5));
    m_button->setEnabled(true);
    c.act(m_button);
    EXPECT_EQ(m_button->glowState(), c.state);

    // faceColors is static, so the table is checked against the expected colours directly, apart
    // from the painting.
    const GlowButton::FaceColors colors = GlowButton::faceColors(c.state);
    EXPECT_EQ(colors.upperFrom, c.colors.upperFrom);
    EXPECT_EQ(colors.upperTo, c.colors.upperTo);
    EXPECT_EQ(colors.lowerFrom, c.colors.lowerFrom);
    EXPECT_EQ(colors.lowerTo, c.colors.lowerTo);
    EXPECT_EQ(colors.border, c.colors.border);

    // The painted face follows the state: top of the upper half, bottom of the lower half,
    // and the border, away from the caption.
    const QImage face = m_button->grab().toImage();
    // Two rows up from the bottom is the lowest row inside the border, where the lower half's end
    // colour shows.
    const int bottom = face.height() - 2;
    EXPECT_TRUE(near(face.pixelColor(3, 1), c.colors.upperFrom));
    EXPECT_TRUE(near(face.pixelColor(3, bottom), c.colors.lowerTo));
    // Column 0, halfway down, lies on the left border.
    EXPECT_TRUE(near(face.pixelColor(0, face.height() / 2), c.colors.border));

    // A held button is released so the next case does not start pressed.
    if (m_button->isDown()) QTest::mouseRelease(m_button, Qt::LeftButton, {}, inside);
  }
}

TEST_F(GlowButtonTest, LeavingTheButtonEndsTheGlow) {
  QTest::mouseMove(m_button, QPoint(30, 13));
  ASSERT_EQ(m_button->glowState(), State::Hover);
  QTest::mouseMove(m_other, QPoint(5, 5));
  EXPECT_EQ(m_button->glowState(), State::Normal);
}

TEST_F(GlowButtonTest, KeyboardReachesAndClicksTheButton) {
  m_host.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&m_host));
  m_other->setFocus();
  // Tab from m_other moves focus to m_button, the next widget in the focus chain.
  QTest::keyClick(&m_host, Qt::Key_Tab);
  ASSERT_TRUE(m_button->hasFocus());

  // Space, Return and keypad Enter must each produce exactly one click.
  const Qt::Key keys[] = {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter};
  for (const Qt::Key key : keys) {
    SCOPED_TRACE(key);
    QSignalSpy clicks(m_button, &GlowButton::clicked);
    QTest::keyClick(m_button, key);
    EXPECT_EQ(clicks.count(), 1);
  }
}

TEST_F(GlowButtonTest, DisabledButtonIgnoresMouseAndKeys) {
  QSignalSpy clicks(m_button, &GlowButton::clicked);
  // Disabled before any input, so neither the mouse click nor Return may emit clicked.
  m_button->setEnabled(false);
  QTest::mouseClick(m_button, Qt::LeftButton, {}, QPoint(30, 13));
  QTest::keyClick(m_button, Qt::Key_Return);
  EXPECT_EQ(clicks.count(), 0);
}

} // namespace
} // namespace sdcb
