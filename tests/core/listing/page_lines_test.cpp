/*
 * Checks that pageLines splits a page into its lines after dropping the first one, with CRLF, lone
 * LF and lone CR each ending a line. A table of named cases runs through one parameterised test on
 * owned copies of the lines. Further tests cover bytes outside printable text, lines cut at
 * kMaxPageLineLength, the nextNonEmpty walk of a PageLineReader built on pageBody, and long pages
 * that use a single kind of line end.
 */
#include "core/listing/page_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include <string>
#include <vector>

namespace sdcb {
namespace {

using Lines = std::vector<std::string>;

// Turns the returned views into owned strings so EXPECT_EQ can compare them with Lines and print
// both sides on failure.
Lines pageLinesOf(std::string_view page) {
  const std::vector<std::string_view> views = pageLines(page);
  return {views.begin(), views.end()};
}

struct PageCase {
  const char* name;
  std::string page;
  Lines expected;
};

// Lets gtest name a failing case by its name field rather than dumping the page bytes.
void PrintTo(const PageCase& c, std::ostream* os) {
  *os << c.name;
}

class PageLines : public testing::TestWithParam<PageCase> {};

TEST_P(PageLines, SplitsAtEveryLineEndAndDropsTheFirstLine) {
  EXPECT_EQ(pageLinesOf(GetParam().page), GetParam().expected);
}

// A line end at the very end adds no empty line, so CrLf yields two lines and not three. Empty
// lines between line ends are kept. Only a CR directly followed by LF forms one line end, so
// "\n\r" and "\r\r\n" each count as two.
const PageCase kPageCases[] = {
    {"EmptyPageHasNoLines", "", {}},
    {"PageWithoutLineEndIsOnlyTheDroppedLine", "storage.capacity=1 /mnt/sd/a.avi", {}},
    {"SingleLineWithLineEnd", "first\r\n", {}},
    {"CrLf", "first\r\nsecond\r\nthird\r\n", {"second", "third"}},
    {"LastLineWithoutLineEnd", "first\r\nsecond\r\nthird", {"second", "third"}},
    {"LoneLf", "first\nsecond\nthird\n", {"second", "third"}},
    {"LoneCr", "first\rsecond\rthird\r", {"second", "third"}},
    {"MixedLineEnds", "first\r\na\nb\rc\r\nd", {"a", "b", "c", "d"}},
    {"EmptyLinesInsideAreKept", "first\r\n\r\nx\r\n\r\n", {"", "x", ""}},
    {"LfCrIsTwoLineEnds", "first\n\rx", {"", "x"}},
    {"CrCrLfIsTwoLineEnds", "first\r\r\nx", {"", "x"}},
    {"EmptyFirstLine", "\r\nx\r\ny", {"x", "y"}},
    {"OnlyLineEnds", "\r\n\r\n\n", {"", ""}},
};

INSTANTIATE_TEST_SUITE_P(Cases, PageLines, testing::ValuesIn(kPageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PageLines, KeepsBinaryBytesAsTheyAre) {
  // The explicit length keeps the NUL and the bytes after it, which a plain literal would stop at.
  const std::string second("a\0b\xff\x80z", 6);
  // The dropped first line holds a NUL of its own. The tab and DEL after the last CRLF come back
  // as a final line that has no line end.
  const std::string page = std::string("\x01\x02\0first", 8) + "\r\n" + second + "\r\n\t\x7f";
  EXPECT_EQ(pageLinesOf(page), (Lines{second, "\t\x7f"}));
}

TEST(PageLines, CutsLongLinesAndKeepsTheLinesAfterThem) {
  const std::string longLine(100'000, 'x');
  const std::string exact(kMaxPageLineLength, 'e');
  const std::string oneOver(kMaxPageLineLength + 1, 'o');
  const std::string page = longLine + "\r\n" + longLine + "\r\n" + exact + "\n" + oneOver + "\r" +
                           "after" + "\r\n" + longLine;
  // The first longLine is dropped. The second is cut to kMaxPageLineLength x's, exact stays whole,
  // and oneOver loses one byte. The cut keeps each line end, so "after" and the unterminated
  // longLine still follow, giving five lines.
  const Lines lines = pageLinesOf(page);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], std::string(kMaxPageLineLength, 'x'));
  EXPECT_EQ(lines[1], exact);
  EXPECT_EQ(lines[2], std::string(kMaxPageLineLength, 'o'));
  EXPECT_EQ(lines[3], "after");
  EXPECT_EQ(lines[4], std::string(kMaxPageLineLength, 'x'));
}

TEST(PageLines, SkippingEmptyLinesGivesTheOtherLinesUnchanged) {
  for (const PageCase& c : kPageCases) {
    SCOPED_TRACE(c.name);
    Lines nonEmpty;
    // Every table page goes through the reader, and the expected lines are the table's lines with
    // the empty ones removed, in the same order.
    PageLineReader reader(pageBody(c.page));
    for (std::string_view line; reader.nextNonEmpty(line);)
      nonEmpty.emplace_back(line);
    Lines expected;
    std::copy_if(c.expected.begin(), c.expected.end(), std::back_inserter(expected),
                 [](const std::string& line) { return !line.empty(); });
    EXPECT_EQ(nonEmpty, expected);
  }
}

TEST(PageLines, ManyLinesWithOneKindOfLineEndComeOutInOrder) {
  // Pages that use only LF (or only CR) must not lose or merge lines behind the other kind.
  for (const char* end : {"\n", "\r", "\r\n"}) {
    // "head" is the dropped first line, so each page yields exactly the numbers 0 to 999, the last
    // with no line end after it.
    std::string page = "head";
    for (int i = 0; i < 1000; ++i)
      page += end + std::to_string(i);
    const Lines lines = pageLinesOf(page);
    // PrintToString escapes the line end, so a failure shows which of the three pages broke.
    ASSERT_EQ(lines.size(), 1000u) << "line end " << testing::PrintToString(std::string(end));
    EXPECT_EQ(lines.front(), "0");
    EXPECT_EQ(lines[500], "500");
    EXPECT_EQ(lines.back(), "999");
  }
}

} // namespace
} // namespace sdcb
