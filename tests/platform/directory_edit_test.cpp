/*
 * Checks DirectoryEdit, a line edit with a browse button that opens a folder chooser.
 * setFolderChooser swaps in a fake chooser. The fake records its parent, title and start folder
 * and returns a set answer, so no real dialog opens. Tests cover where the button sits and its
 * accessible name, which folder the chooser starts in, how the chosen folder rewrites the text,
 * and opening the chooser with the keyboard.
 */
#include "platform/directory_edit.h"

#include <QAccessible>
#include <QDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace sdcb {
namespace {

// The latest chooser call. count keeps growing across calls until the test resets it.
struct ChooserCall {
  QWidget* parent = nullptr;
  QString title;
  QString start;
  int count = 0;
};

class DirectoryEditTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_edit = new DirectoryEdit(&m_host);
    m_edit->setGeometry(10, 30, 260, 22);
    m_host.resize(300, 80);
    m_host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_host));
  }

  // Installs a fake chooser that returns answer. A null answer stands for a cancelled dialog.
  void answerWith(const QString& answer) {
    m_edit->setFolderChooser(
        [this, answer](QWidget* parent, const QString& title, const QString& start) {
          // Keeps the previous count and adds one, so count tells how many times the chooser ran
          // since the last reset.
          m_call = {parent, title, start, m_call.count + 1};
          return answer;
        });
  }

  void clickBrowse() {
    QToolButton* button = m_edit->browseButton();
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  }

  QWidget m_host;
  DirectoryEdit* m_edit = nullptr;
  ChooserCall m_call;
};

TEST_F(DirectoryEditTest, BrowseButtonSitsAtTheRightEnd) {
  const QToolButton* button = m_edit->browseButton();
  EXPECT_EQ(button->width(), DirectoryEdit::kButtonWidth);
  // The button's right edge lies within 3 pixels of the edit's right edge, and it stays there
  // after the edit is widened to 400.
  EXPECT_LE(button->geometry().right(), m_edit->width() - 1);
  EXPECT_GE(button->geometry().right(), m_edit->width() - 4);
  EXPECT_FALSE(button->icon().isNull());
  m_edit->resize(400, 22);
  EXPECT_GE(button->geometry().right(), m_edit->width() - 4);

  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(m_edit->browseButton());
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->role(), QAccessible::Button);
  EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Browse"));
}

TEST_F(DirectoryEditTest, DialogStartsAtTheBoxFolderOrTheCurrentFolder) {
  struct Case {
    QString text;
    QString expectedStart;
  };
  const Case cases[] = {
      {QString(), QDir::currentPath()},
      {QStringLiteral("/data/downloads"), QStringLiteral("/data/downloads")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    answerWith(QString());
    m_edit->setText(c.text);
    clickBrowse();
    EXPECT_EQ(m_call.count, 1);
    EXPECT_EQ(m_call.parent, m_edit);
    EXPECT_EQ(m_call.title, QStringLiteral("Select Directory"));
    EXPECT_EQ(m_call.start, c.expectedStart);
    // Reset so the next case counts calls from zero.
    m_call = {};
  }
}

TEST_F(DirectoryEditTest, ChosenFolderReplacesTheText) {
  struct Case {
    QString answer;
    QString text;
  };
  // A trailing slash is dropped except for the root "/", and doubled slashes are collapsed, so
  // "/home//user/" becomes "/home/user".
  const Case cases[] = {
      {QString(), QStringLiteral("/old")}, // cancelled: the text stays
      {QStringLiteral("/"), QStringLiteral("/")},
      {QStringLiteral("/home/user/videos/"), QStringLiteral("/home/user/videos")},
      {QStringLiteral("/home/user/videos"), QStringLiteral("/home/user/videos")},
      {QStringLiteral("/home//user/"), QStringLiteral("/home/user")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer.toStdString());
    m_edit->setText(QStringLiteral("/old"));
    answerWith(c.answer);
    clickBrowse();
    // A chosen folder is shown as the system writes paths: with "\" on Windows.
    EXPECT_EQ(m_edit->text(), c.answer.isNull() ? c.text : QDir::toNativeSeparators(c.text));
  }
}

TEST_F(DirectoryEditTest, KeyboardOpensTheDialogToo) {
  answerWith(QStringLiteral("/tmp"));
  // Alt+Down on the edit opens the chooser as the button does.
  QTest::keyClick(m_edit, Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(m_call.count, 1);
  EXPECT_EQ(m_edit->text(), QDir::toNativeSeparators(QStringLiteral("/tmp")));
}

} // namespace
} // namespace sdcb
