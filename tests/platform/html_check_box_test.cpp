/*
 * Exercises HtmlCheckBox inside a shown host window through mouse and key events, code calls, the
 * accessibility interface and grabbed pixels. The tests check that a user click toggles the box
 * before the click is reported, that code changes toggle without a click, that the caption is read
 * as plain text, that runs of blanks keep their width, that an ampersand makes no shortcut and
 * that the background colour fills the box.
 */
#include "platform/html_check_box.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace sdcb {
namespace {

class HtmlCheckBoxTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_box = new HtmlCheckBox(&m_host);
    m_box->setCaption(QStringLiteral("<b>Select</b> all"));
    m_box->setGeometry(6, 2, 243, 20);
    m_host.resize(300, 40);
    m_host.show();
    // Waits until the host is on screen so that the simulated input and the grab act on a shown
    // widget.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_host));
  }

  QWidget m_host;
  HtmlCheckBox* m_box = nullptr;
};

struct UserClick {
  const char* name;
  std::function<void(HtmlCheckBox*)> act;
};

// The click handler reads the new state, so the box must toggle before it reports the click.
TEST_F(HtmlCheckBoxTest, UserClickTogglesFirstThenReportsTheClick) {
  const UserClick clicks[] = {
      {"mouse on the box",
       [](HtmlCheckBox* b) {
         // Point 8,10 is near the box's left edge, while the next case hits the far right end of
         // the caption.
         QTest::mouseClick(b, Qt::LeftButton, {}, {8, 10});
       }},
      {"mouse on the caption far right",
       [](HtmlCheckBox* b) {
         QTest::mouseClick(b, Qt::LeftButton, {}, {b->width() - 3, 10});
       }},
      {"space key", [](HtmlCheckBox* b) { QTest::keyClick(b, Qt::Key_Space); }},
  };
  for (const UserClick& click : clicks) {
    SCOPED_TRACE(click.name);
    // Each case starts unchecked, so the two clicks must report true and then false.
    m_box->setChecked(false);
    std::vector<bool> seen;
    const auto connection =
        QObject::connect(m_box, &QCheckBox::clicked, [&] { seen.push_back(m_box->isChecked()); });
    click.act(m_box);
    EXPECT_EQ(seen, std::vector<bool>{true});
    seen.clear();
    click.act(m_box);
    EXPECT_EQ(seen, std::vector<bool>{false});
    QObject::disconnect(connection);
  }
}

TEST_F(HtmlCheckBoxTest, SettingTheStateFromCodeReportsNoClick) {
  QSignalSpy clicks(m_box, &QCheckBox::clicked);
  QSignalSpy toggles(m_box, &QCheckBox::toggled);
  m_box->setChecked(true);
  m_box->setChecked(false);
  m_box->setCheckState(Qt::Checked);
  EXPECT_EQ(clicks.count(), 0);
  // Each of the three calls from code changes the state, so there are three toggles and no click.
  EXPECT_EQ(toggles.count(), 3);
  EXPECT_TRUE(m_box->isChecked());
}

TEST_F(HtmlCheckBoxTest, AssistiveTechnologyReadsThePlainCaption) {
  struct Case {
    QString html;
    QString plain;
  };
  const Case cases[] = {
      {QStringLiteral("<b>Select</b> all"), QStringLiteral("Select all")},
      {QStringLiteral("<u>Cam</u> <i>0</i>"), QStringLiteral("Cam 0")},
      {QStringLiteral("Tom &amp; Jerry"), QStringLiteral("Tom & Jerry")},
      {QStringLiteral("1 &lt; 2"), QStringLiteral("1 < 2")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html.toStdString());
    m_box->setCaption(c.html);
    EXPECT_EQ(m_box->caption(), c.html);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(m_box);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::CheckBox);
    EXPECT_EQ(iface->text(QAccessible::Name), c.plain);
  }
}

// Captions keep runs of blanks: controls laid over the box sit in those gaps.
TEST_F(HtmlCheckBoxTest, RunsOfBlanksKeepTheirWidth) {
  m_box->setCaption(QStringLiteral("von bis"));
  const int narrow = m_box->sizeHint().width();
  const QString gap = QStringLiteral("von") + QString(36, QLatin1Char(' ')) + QStringLiteral("bis");
  m_box->setCaption(gap);
  // There are 36 blanks against one, so the hint must grow by more than 20 space widths; a run
  // collapsed to one blank would fail this.
  EXPECT_GT(m_box->sizeHint().width(), narrow + 20 * m_box->fontMetrics().horizontalAdvance(' '));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(m_box)->text(QAccessible::Name), gap);
}

TEST_F(HtmlCheckBoxTest, CaptionWithAmpersandMakesNoShortcut) {
  m_box->setCaption(QStringLiteral("A &amp;B"));
  QSignalSpy clicks(m_box, &QCheckBox::clicked);
  // Alt+B would act on the box if the caption made a mnemonic of B; &amp; stands for a literal
  // ampersand.
  QTest::keyClick(&m_host, Qt::Key_B, Qt::AltModifier);
  EXPECT_EQ(clicks.count(), 0);
  EXPECT_FALSE(m_box->isChecked());
}

TEST_F(HtmlCheckBoxTest, BackgroundColourFillsTheBox) {
  m_box->setBackground(QColor(0xC0C0C0));
  const QImage image = m_box->grab().toImage();
  // The pixel is at the far right edge near the top, away from the indicator and the caption.
  EXPECT_EQ(image.pixelColor(image.width() - 2, 1), QColor(0xC0C0C0));
}

} // namespace
} // namespace sdcb
