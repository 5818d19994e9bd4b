/*
 * Checks EditBox, a line edit that can carry a bold label placed in its parent just above it. The
 * box also has a password mode and a background that changes with focus. The fixture puts two
 * boxes in a shown host, so that focus has somewhere else to go. Tests cover the label's position,
 * visibility, colour, ownership and accessible name, what a password shows and what undo recalls,
 * and the focus colours.
 */
#include "platform/edit_box.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace sdcb {
namespace {

class EditBoxTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_host.resize(400, 200);
    m_box = new EditBox(&m_host);
    m_box->setGeometry(100, 80, 123, 22);
    m_other = new EditBox(&m_host);
    m_other->setGeometry(100, 150, 123, 22);
    m_host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_host));
  }

  // geometry().bottom() is the label's last pixel row, so adding 1 gives the first row below it.
  // The kLabelGap rows after that must end exactly at the box's top.
  void expectLabelAboveBox() const {
    const QLabel* label = m_box->label();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->x(), m_box->x());
    EXPECT_EQ(label->geometry().bottom() + 1 + EditBox::kLabelGap, m_box->y());
  }

  QWidget m_host;
  EditBox* m_box = nullptr;
  EditBox* m_other = nullptr;
};

TEST_F(EditBoxTest, LabelSitsAboveTheBoxAndFollowsIt) {
  m_box->setLabel(QStringLiteral("UserName"), Qt::black);
  QLabel* label = m_box->label();
  ASSERT_NE(label, nullptr);
  // The label is a child of the host, not of the box. It lies outside the box, so it must be
  // moved, shown and hidden along with the box, which the steps below check.
  EXPECT_EQ(label->parentWidget(), &m_host);
  EXPECT_EQ(label->text(), QStringLiteral("UserName"));
  EXPECT_TRUE(label->font().bold());
  EXPECT_TRUE(label->isVisible());
  expectLabelAboveBox();

  m_box->move(20, 120);
  expectLabelAboveBox();
  m_box->setGeometry(40, 60, 200, 30);
  expectLabelAboveBox();

  m_box->hide();
  EXPECT_FALSE(label->isVisible());
  m_box->show();
  EXPECT_TRUE(label->isVisible());
}

TEST_F(EditBoxTest, LabelKeepsItsColourWhenTheBoxIsDisabled) {
  const QColor colour(0x800000);
  m_box->setLabel(QStringLiteral("Password"), colour);
  m_box->setEnabled(false);
  const QLabel* label = m_box->label();
  EXPECT_TRUE(label->isEnabled());
  // The colour is set for both the disabled and the active palette groups, and the label itself
  // stays enabled, so it does not grey out.
  EXPECT_EQ(label->palette().color(QPalette::Disabled, QPalette::WindowText), colour);
  EXPECT_EQ(label->palette().color(QPalette::Active, QPalette::WindowText), colour);
}

TEST_F(EditBoxTest, BoxIsNamedByItsLabelAndLabelGoesWithTheBox) {
  m_box->setLabel(QStringLiteral("URL o. IP-Addr : Port"), Qt::black);
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(m_box);
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->role(), QAccessible::EditableText);
  EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("URL o. IP-Addr : Port"));

  // A QPointer turns null once the label is deleted, so deleting the box must delete the label as
  // well.
  QPointer<QLabel> label = m_box->label();
  delete m_box;
  m_box = nullptr;
  EXPECT_TRUE(label.isNull());
}

// The box has no parent when the label is set. Once the box gets a parent, the label moves into
// that parent and sits above the box at y 40.
TEST_F(EditBoxTest, LabelSetBeforeTheBoxHasAParentMovesWithIt) {
  auto* box = new EditBox;
  box->setLabel(QStringLiteral("Download Directory"), Qt::black);
  box->setParent(&m_host);
  box->setGeometry(10, 40, 260, 22);
  box->show();
  EXPECT_EQ(box->label()->parentWidget(), &m_host);
  EXPECT_TRUE(box->label()->isVisible());
  EXPECT_EQ(box->label()->geometry().bottom() + 1 + EditBox::kLabelGap, 40);
}

TEST_F(EditBoxTest, PasswordShowsOneStarPerCharacter) {
  m_box->setPasswordMode(true);
  EXPECT_EQ(m_box->echoMode(), QLineEdit::Password);
  QTest::keyClicks(m_box, QStringLiteral("s3cr3t"));
  EXPECT_EQ(m_box->text(), QStringLiteral("s3cr3t"));
  // One star per character: six characters give "******".
  EXPECT_EQ(m_box->displayText(), QStringLiteral("******"));
  // "ä" counts as one character, so the eight characters of "pässwort" show as eight stars.
  m_box->setText(QStringLiteral("p\u00e4sswort"));
  EXPECT_EQ(m_box->displayText(), QStringLiteral("********"));

  m_box->setPasswordMode(false);
  EXPECT_EQ(m_box->displayText(), QStringLiteral("p\u00e4sswort"));
}

TEST_F(EditBoxTest, UndoRecallsNoEarlierPassword) {
  struct Case {
    bool password;
    QString afterUndo;
  };
  // The plain box shows that the keys reach undo at all.
  const Case cases[] = {{false, QString()}, {true, QStringLiteral("secret")}};
  // In the plain box, Ctrl+Z after typing removes the whole entry and leaves it empty. The
  // password box keeps "secret". After Backspace, none of undo, Ctrl+Y or Ctrl+Shift+Z brings the
  // last character back.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password);
    EditBox box;
    box.setPasswordMode(c.password);
    QTest::keyClicks(&box, QStringLiteral("secret"));
    QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(box.text(), c.afterUndo);
    QTest::keyClick(&box, Qt::Key_Backspace);
    QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(&box, Qt::Key_Y, Qt::ControlModifier);
    QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    if (c.password) {
      EXPECT_EQ(box.text(), QStringLiteral("secre"));
    }
  }
}

TEST_F(EditBoxTest, BackgroundTurnsToTheFocusColourWhileFocused) {
  // The window must be active, or setFocus does not give real focus and the colours never change.
  m_host.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&m_host));
  const QColor normal(0xDADADA);
  const QColor focused(0xC0C0C0);
  m_other->setFocus();
  // The colours are set while m_other has focus, so m_box starts with the normal colour.
  m_box->setBackground(normal, focused);
  m_other->setBackground(normal);
  EXPECT_EQ(m_box->palette().color(QPalette::Base), normal);

  m_box->setFocus();
  ASSERT_TRUE(m_box->hasFocus());
  EXPECT_EQ(m_box->palette().color(QPalette::Base), focused);

  m_other->setFocus();
  ASSERT_TRUE(m_other->hasFocus());
  EXPECT_EQ(m_box->palette().color(QPalette::Base), normal);
  // m_other got only a normal colour, so it keeps that colour even while focused.
  EXPECT_EQ(m_other->palette().color(QPalette::Base), normal);

  // Given while focused, the focus colour shows at once.
  m_other->setBackground(normal, focused);
  EXPECT_EQ(m_other->palette().color(QPalette::Base), focused);
}

} // namespace
} // namespace sdcb
