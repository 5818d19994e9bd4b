/*
 * Checks withFullStop and the message helpers showErrorBox, showMessage, askYesNo and
 * askYesCancel. Each helper blocks in a modal box, so whileModal first queues a check that runs
 * inside that box's event loop. The check inspects the box and closes it, which lets the helper
 * return. The fixture sets the application display name, which the boxes without their own title
 * use as their title.
 */
#include "platform/error_box.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace sdcb {
namespace {

TEST(WithFullStopTest, AppendsAStopAfterCharactersAboveTheStop) {
  struct Case {
    QString text;
    QString expected;
  };
  // The cases show that a stop is added only after a last character above "." (0x2E). "/" and "?"
  // get one. "!", ")", "-" and a blank fall below and do not, "." itself adds nothing, and the
  // empty string stays empty.
  const Case cases[] = {
      {QString(), QString()},
      {QStringLiteral("Zugriff verweigert"), QStringLiteral("Zugriff verweigert.")},
      {QStringLiteral("Fehler."), QStringLiteral("Fehler.")},
      {QStringLiteral("Fehler 404"), QStringLiteral("Fehler 404.")},
      {QStringLiteral("Pfad /mnt/"), QStringLiteral("Pfad /mnt/.")}, // "/" is 0x2F
      {QStringLiteral("Wirklich?"), QStringLiteral("Wirklich?.")},   // "?" is 0x3F
      {QStringLiteral("Halt!"), QStringLiteral("Halt!")},            // "!" is 0x21
      {QStringLiteral("(a, b)"), QStringLiteral("(a, b)")},          // ")" is 0x29
      {QStringLiteral("a-"), QStringLiteral("a-")},                  // "-" is 0x2D
      {QStringLiteral("trailing blank "), QStringLiteral("trailing blank ")},
      {QStringLiteral("Gr\u00f6\u00dfe"), QStringLiteral("Gr\u00f6\u00dfe.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(withFullStop(c.text), c.expected);
  }
}

// Runs inspect on the message box once it is up, then lets inspect close it.
void whileModal(const std::function<void(QMessageBox*)>& inspect) {
  // A zero-delay single shot runs on the next event-loop pass, which happens inside the modal
  // box's loop, so the active modal widget is that box.
  QTimer::singleShot(0, [inspect] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
      ADD_FAILURE() << "no message box is shown";
      // Closing whatever other modal widget is open keeps the test from hanging in its event loop.
      if (QWidget* other = QApplication::activeModalWidget()) other->close();
      return;
    }
    inspect(box);
    if (box->isVisible()) // a failed check left it open
      box->reject();
  });
}

class MessageBoxTest : public ::testing::Test {
protected:
  // Sets the title that the boxes are checked against. TearDown clears it, so other tests see no
  // leftover name.
  void SetUp() override { QApplication::setApplicationDisplayName(QStringLiteral("SD Test")); }
  void TearDown() override { QApplication::setApplicationDisplayName(QString()); }
};

TEST_F(MessageBoxTest, ErrorBoxShowsTheTextWithItsStopUnderTheTitle) {
  bool seen = false;
  whileModal([&](QMessageBox* box) {
    seen = true;
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("SD Test"));
    EXPECT_EQ(box->text(), QStringLiteral("Ordner nicht gefunden."));
    ASSERT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->standardButton(box->buttons().front()), QMessageBox::Ok);
    box->buttons().front()->click();
  });
  // The text is passed without a stop, and the box shows it with one.
  showErrorBox(nullptr, QStringLiteral("Ordner nicht gefunden"));
  EXPECT_TRUE(seen);
}

TEST_F(MessageBoxTest, MarkupFromTheServerComesOutLiterally) {
  // The text mixes tags and an entity. Read as rich text it would be rendered, so a literal match
  // shows it is treated as plain text.
  const QString hostile = QStringLiteral("500 <img src=\"/dev/zero\"><b>bold</b> &amp;");
  const struct {
    const char* name;
    std::function<void()> show;
  } cases[] = {
      {"error box", [&] { showErrorBox(nullptr, hostile); }},
      {"message", [&] { showMessage(nullptr, hostile); }},
      {"question", [&] { askYesNo(nullptr, QStringLiteral("<i>t</i>"), hostile); }},
      {"go-on question", [&] { askYesCancel(nullptr, hostile); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool seen = false;
    whileModal([&](QMessageBox* box) {
      seen = true;
      // Plain text format is checked on both the box and Qt's internal "qt_msgbox_label".
      // startsWith is used because the error box appends a stop after the final ";".
      EXPECT_EQ(box->textFormat(), Qt::PlainText);
      auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(label->textFormat(), Qt::PlainText);
      EXPECT_TRUE(label->text().startsWith(hostile)) << label->text().toStdString();
      box->reject();
    });
    c.show();
    EXPECT_TRUE(seen);
  }
}

TEST_F(MessageBoxTest, MessageShowsTheTextAsGiven) {
  bool seen = false;
  whileModal([&](QMessageBox* box) {
    seen = true;
    EXPECT_EQ(box->windowTitle(), QStringLiteral("SD Test"));
    EXPECT_EQ(box->text(), QStringLiteral("fertig"));
    ASSERT_EQ(box->buttons().size(), 1);
    box->buttons().front()->click();
  });
  showMessage(nullptr, QStringLiteral("fertig"));
  EXPECT_TRUE(seen);
}

TEST_F(MessageBoxTest, QuestionAnswersYesOnlyForJa) {
  struct Case {
    const char* name;
    std::function<void(QMessageBox*)> answer;
    bool result;
  };
  // Finds a button by its exact text, including the "&" mnemonic marker. It returns null when no
  // button has that text.
  const auto button = [](QMessageBox* box, const QString& text) -> QAbstractButton* {
    for (QAbstractButton* b : box->buttons())
      if (b->text() == text) return b;
    return nullptr;
  };
  const Case cases[] = {
      {"Ja clicked", [&](QMessageBox* b) { button(b, QStringLiteral("&Ja"))->click(); }, true},
      {"Nein clicked", [&](QMessageBox* b) { button(b, QStringLiteral("&Nein"))->click(); }, false},
      {"Enter takes the default", [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Return); }, true},
      {"Escape", [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool seen = false;
    whileModal([&](QMessageBox* box) {
      seen = true;
      EXPECT_EQ(box->icon(), QMessageBox::Question);
      EXPECT_EQ(box->windowTitle(), QStringLiteral("Neustart"));
      EXPECT_EQ(box->text(), QStringLiteral("Server neu starten?"));
      EXPECT_EQ(box->buttons().size(), 2);
      // Ja is the default button, so Enter chooses it.
      EXPECT_EQ(box->defaultButton(), button(box, QStringLiteral("&Ja")));
      c.answer(box);
    });
    // Only Ja gives true. Nein and Escape both give false.
    EXPECT_EQ(askYesNo(nullptr, QStringLiteral("Neustart"), QStringLiteral("Server neu starten?")),
              c.result);
    EXPECT_TRUE(seen);
  }
}

TEST_F(MessageBoxTest, GoOnQuestionAnswersYesOnlyForJa) {
  const struct {
    const char* name;
    std::function<void(QMessageBox*)> answer;
    bool result;
  } cases[] = {
      {"Enter takes Ja", [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Return); }, true},
      {"Escape is Abbrechen", [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool seen = false;
    whileModal([&](QMessageBox* box) {
      seen = true;
      EXPECT_EQ(box->windowTitle(), QStringLiteral("SD Test"));
      QStringList texts;
      for (QAbstractButton* b : box->buttons())
        texts << b->text();
      texts.sort();
      // The button texts are sorted, so the order in which the buttons are laid out does not
      // matter.
      EXPECT_EQ(texts, QStringList({"&Ja", "Abbrechen"}));
      c.answer(box);
    });
    // askYesCancel gets no title, so the box's title comes from the display name.
    EXPECT_EQ(askYesCancel(nullptr, QStringLiteral("Weiter?")), c.result);
    EXPECT_TRUE(seen);
  }
}

} // namespace
} // namespace sdcb
