/*
 * Tests Memo, a read-only text view that keeps a page's body as bytes and fills its text document
 * only while it is shown. SetUp leaves the memo hidden inside a host window that is already shown,
 * so every test starts hidden. The tests check that hiding and showing it decides when the text is
 * filled or dropped, and that text from showText covers the page until the memo itself is hidden.
 * They also check the static shownText, which cuts a huge page down.
 */
#include "platform/memo.h"

#include "core/listing/page_lines.h"

#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

namespace sdcb {
namespace {

// A page as the server sends it: a first line that is not kept, then the lines.
QByteArray page(const std::vector<std::string>& lines) {
  // The first line holds no CR LF before it, so the body is everything after the first CR LF:
  // page({"a", "b"}) gives "var storage = {\r\na\r\nb", whose body is "a\r\nb".
  std::string text = "var storage = {";
  for (const std::string& line : lines)
    text += "\r\n" + line;
  return QByteArray::fromStdString(text);
}

// Lines are numbered from 0, so the last of count lines ends in (count - 1).avi.
QByteArray numberedPage(int count) {
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    lines.push_back("file.name=/mnt/sd/2015_01_01/0/" + std::to_string(i) + ".avi");
  return page(lines);
}

class MemoTest : public ::testing::Test {
protected:
  // The memo is hidden before the host is shown, so it does not appear with the host. Waiting for
  // the host to be exposed means a later show() really makes the memo visible.
  void SetUp() override {
    m_memo = new Memo(&m_host);
    m_memo->setGeometry(8, 28, 521, 335);
    m_memo->hide();
    m_host.resize(600, 400);
    m_host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_host));
  }

  QWidget m_host;
  Memo* m_memo = nullptr;
};

// With 100,000 lines the page is kept as bytes at once, while the document stays empty until
// show() fills one block per line.
TEST_F(MemoTest, HiddenMemoFillsItsTextOnlyWhenShown) {
  m_memo->setPage(numberedPage(100000));
  // The body begins with the first listed line, which shows that the opening line was dropped.
  EXPECT_TRUE(m_memo->pageBody().starts_with("file.name=/mnt/sd/2015_01_01/0/0.avi\r\n"));
  EXPECT_TRUE(m_memo->document()->isEmpty());

  m_memo->show();
  EXPECT_EQ(m_memo->document()->blockCount(), 100000);
  EXPECT_EQ(m_memo->document()->findBlockByNumber(99999).text(),
            QStringLiteral("file.name=/mnt/sd/2015_01_01/0/99999.avi"));
}

// A shown memo replaces its text at once. A hidden one drops its old text at once and fills the
// new text on the next show. clearPage leaves nothing to fill later.
TEST_F(MemoTest, NewLinesReplaceTheOldTextAtOnceOrWhenNextShown) {
  m_memo->show();
  m_memo->setPage(page({"first", "page"}));
  // Each CR LF becomes one block break, which toPlainText writes as a single "\n".
  EXPECT_EQ(m_memo->toPlainText(), QStringLiteral("first\npage"));

  m_memo->hide();
  m_memo->setPage(page({"second"}));
  EXPECT_TRUE(m_memo->document()->isEmpty()) << "a hidden memo must not keep the old page";
  m_memo->show();
  EXPECT_EQ(m_memo->toPlainText(), QStringLiteral("second"));

  m_memo->clearPage();
  EXPECT_FALSE(m_memo->hasLines());
  EXPECT_TRUE(m_memo->document()->isEmpty());
  m_memo->hide();
  m_memo->show();
  EXPECT_TRUE(m_memo->document()->isEmpty());
}

TEST_F(MemoTest, BytesAreShownAsLatin1WithControlsWrittenOutAndKeptAsGiven) {
  const std::string line = "Gr\xFC\xDF"
                           "e \x80\xFF";
  m_memo->setPage(page({line, "", ""}));
  m_memo->show();
  EXPECT_EQ(m_memo->pageBody(), line + "\r\n\r\n");
  EXPECT_EQ(m_memo->toPlainText(), QStringLiteral("Gr\u00fc\u00dfe \\u0080\u00ff\n"));
}

TEST_F(MemoTest, IsAReadOnlyUnwrappedTextWithScrollBarsWhenNeeded) {
  EXPECT_TRUE(m_memo->isReadOnly());
  EXPECT_EQ(m_memo->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(m_memo->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  EXPECT_EQ(m_memo->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  m_memo->show();
  m_memo->setPage(page({"abc"}));
  // Typed keys must not change a read-only document.
  QTest::keyClicks(m_memo, QStringLiteral("xyz"));
  EXPECT_EQ(m_memo->toPlainText(), QStringLiteral("abc"));
}

// showText puts its string in as plain text, markup included, and leaves pageBody as it was. Set
// while hidden, it is what appears on show.
TEST_F(MemoTest, ShownTextReplacesTheViewButNotThePage) {
  m_memo->setPage(page({"kept"}));
  m_memo->showText(QStringLiteral("<b>info</b>\nline 2"));
  m_memo->show();
  EXPECT_EQ(m_memo->toPlainText(), QStringLiteral("<b>info</b>\nline 2"));
  EXPECT_EQ(m_memo->pageBody(), "kept");
}

// While the memo stays shown, setPage and clearPage change only pageBody and leave the shown text
// in place.
TEST_F(MemoTest, ShownTextStaysOverANewPageUntilTheMemoIsHidden) {
  m_memo->show();
  m_memo->showText(QStringLiteral("system.model=GXV3504"));
  m_memo->setPage(page({"file.name=/mnt/sd/a.avi"}));
  m_memo->clearPage();
  m_memo->setPage(page({"file.name=/mnt/sd/b.avi"}));
  EXPECT_EQ(m_memo->toPlainText(), QStringLiteral("system.model=GXV3504"));
  EXPECT_EQ(m_memo->pageBody(), "file.name=/mnt/sd/b.avi");
  // A hidden window is no hidden memo: the text is still there when the window comes back.
  m_host.hide();
  m_host.show();
  EXPECT_EQ(m_memo->toPlainText(), QStringLiteral("system.model=GXV3504"));
  // Hiding the memo itself drops the shown text, so the next show fills from the latest page.
  m_memo->hide();
  m_memo->show();
  EXPECT_EQ(m_memo->toPlainText(), QStringLiteral("file.name=/mnt/sd/b.avi"));
}

// One 10,000-byte line followed by 2,000 lines of 3,000 bytes checks both the per-line cut to
// 4,096 characters and the cap on the whole text at kMaxShownBytes.
TEST_F(MemoTest, AHugePageShowsItsStartCutLikeTheListingAndSaysHowMuchIsLeftOut) {
  const std::string longLine(10'000, 'x');
  std::vector<std::string> lines(2'000, std::string(3'000, 'y'));
  lines.insert(lines.begin(), longLine);
  const QString text = Memo::shownText(pageBody(page(lines).toStdString()));
  const QStringList shown = text.split('\n');
  EXPECT_EQ(shown.first(), QString(4096, 'x')) << "a line is cut as the listing cuts it";
  EXPECT_LE(text.size(), qsizetype(Memo::kMaxShownBytes) + 100);
  EXPECT_TRUE(shown.last().startsWith('[')) << shown.last().toStdString();
  EXPECT_TRUE(shown.last().endsWith(" more bytes of the page are not shown]"));
  // What is shown and what is left out add up to the page.
  const qsizetype omitted = shown.last().mid(1).section(' ', 0, 0).toLongLong();
  qsizetype kept = 0;
  for (qsizetype i = 0; i + 1 < shown.size(); ++i)
    kept += shown[i].size() + 2; // each line with its CR LF
  // The body is 10,000 + 2,000 × 3,002 = 6,014,000 bytes. kept counts the first line only as its
  // shown 4,096 bytes plus CR LF, so the sum can match only if omitted also counts the 5,904 bytes
  // cut from that line.
  EXPECT_EQ(kept + omitted, qsizetype(10'000 + 2'000 * (3'000 + 2))) << kept << " " << omitted;
}

} // namespace
} // namespace sdcb
