/*
 * Tests the helpers that turn raw name bytes from the server into text and paths. They check UTF-8
 * validation and decodeName with its whole-name Latin-1 fallback. visibleText and
 * holdsInvisibleCharacter must agree on which characters get escaped, and percent encoding of
 * paths must decode back to every byte value.
 */
#include "core/transfer/name_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace sdcb {
namespace {

struct Utf8Case {
  const char* name;
  std::string bytes;
  bool valid;
};

TEST(IsValidUtf8, AcceptsWellFormedTextOnly) {
  // Only well-formed, shortest-form UTF-8 passes. Overlong forms, surrogates, code points above
  // the Unicode range, cut sequences, stray continuation bytes and impossible lead bytes all fail.
  const Utf8Case cases[] = {
      {"Empty", "", true},
      {"Ascii", "rec_0800.avi", true},
      {"TwoByte", "caf\xC3\xA9", true},
      {"ThreeByte", "\xE2\x82\xAC", true},
      {"FourByte", "\xF0\x9F\x8E\xA5", true},
      {"HighestCodePoint", "\xF4\x8F\xBF\xBF", true},
      {"Latin1", "caf\xE9", false},
      {"LoneContinuation", "\x80", false},
      {"CutSequence", "caf\xC3", false},
      {"CutThreeByte", "\xE2\x82", false},
      {"BadContinuation", "\xC3\x41", false},
      {"OverlongSlash", "\xC0\xAF", false},
      {"OverlongTwoByteLead", "\xC1\xBF", false},
      {"OverlongThreeByte", "\xE0\x80\xAF", false},
      {"OverlongFourByte", "\xF0\x80\x80\xAF", false},
      {"Surrogate", "\xED\xA0\x80", false},
      {"AboveUnicode", "\xF4\x90\x80\x80", false},
      {"InvalidLead", "\xF8\x88\x80\x80\x80", false},
      {"LatinSmallYDiaeresis", "\xFF", false},
  };
  for (const Utf8Case& c : cases)
    EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.name;
}

TEST(DecodeName, KeepsUtf8AndReadsEverythingElseAsLatin1) {
  const std::pair<std::string, std::string> cases[] = {
      {"rec_0800.avi", "rec_0800.avi"},
      {"caf\xC3\xA9_0800.avi", "caf\xC3\xA9_0800.avi"},
      {"caf\xE9_0900.avi", "caf\xC3\xA9_0900.avi"},
      // One bad byte makes the whole name Latin-1, so that no byte is lost.
      {"\xC3\xA9\xE9", "\xC3\x83\xC2\xA9\xC3\xA9"},
      {"\x80\xFF", "\xC2\x80\xC3\xBF"},
      {"", ""},
  };
  // decodeName chooses for the whole name: valid UTF-8 is kept, anything else is read byte by byte
  // as Latin-1. Every result must itself be valid UTF-8.
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(decodeName(bytes), text) << bytes;
    EXPECT_TRUE(isValidUtf8(decodeName(bytes))) << bytes;
  }
}

TEST(VisibleText, WritesOutEveryCharacterThatChangesHowTextReads) {
  const std::pair<std::string, std::string> cases[] = {
      {"a\nb\r\t\x7F"
       "c\xC3\xA9.avi",
       "a\\u000Ab\\u000D\\u0009\\u007Fc\xC3\xA9.avi"},
      {"<b>x</b> & y.avi", "<b>x</b> & y.avi"},
      // A right-to-left override makes "clip\u202Eiva.jpg" look like "clipgpj.avi".
      {"clip\xE2\x80\xAEiva.jpg", "clip\\u202Eiva.jpg"},
      {"a\xE2\x81\xA6"
       "b\xE2\x81\xA9",
       "a\\u2066b\\u2069"}, // isolates
      {"a\xE2\x80\x8B"
       "b\xEF\xBB\xBF"
       "c",
       "a\\u200Bb\\uFEFFc"}, // zero width, BOM
      {"a\xC2\x9B"
       "31m",
       "a\\u009B31m"}, // C1 control, in UTF-8
      {"fetched \x9B"
       "1A",
       "fetched \\u009B1A"},          // C1 control, as Latin-1
      {"M\xFCller", "M\xC3\xBCller"}, // Latin-1 stays readable
      {"\xE2\x80\x8E", "\\u200E"},
  };
  for (const auto& [bytes, shown] : cases) {
    EXPECT_EQ(visibleText(bytes), shown) << bytes;
    // holdsInvisibleCharacter must be true exactly when visibleText differs from decodeName, so a
    // Latin-1 conversion on its own does not count.
    EXPECT_EQ(holdsInvisibleCharacter(bytes), shown != decodeName(bytes)) << bytes;
  }
}

TEST(VisibleText, KeepsLinesWhenAskedAndStillEscapesALoneCarriageReturn) {
  // With lines kept, CRLF, LF and tab pass through but a lone CR is still escaped; without that
  // flag CR and LF both become escapes.
  EXPECT_EQ(visibleText("a\r\nb\tc\rd\n", true), "a\nb\tc\\u000Dd\n");
  EXPECT_EQ(visibleText("a\r\nb", false), "a\\u000D\\u000Ab");
}

// Letters, digits, -._~, the sub-delimiters, colon, at and slash stay as they are. Space, percent,
// hash, question mark, controls, NUL, non-ASCII bytes and characters such as backslash, quotes and
// brackets become uppercase %XX.
TEST(PercentEncodePath, EscapesWhatAPathCannotCarryAndNothingElse) {
  const std::pair<std::string, std::string> cases[] = {
      {"/mnt/sd/2015_04_24/0/20150424_0800.avi", "/mnt/sd/2015_04_24/0/20150424_0800.avi"},
      {"/mnt/sd/caf\xC3\xA9_0800.avi", "/mnt/sd/caf%C3%A9_0800.avi"},
      {"/mnt/sd/caf\xE9_0900.avi", "/mnt/sd/caf%E9_0900.avi"},
      {"/a b%c#d?e.avi", "/a%20b%25c%23d%3Fe.avi"},
      {"/a\r\n\t\x7F.avi", "/a%0D%0A%09%7F.avi"},
      {"/a\\b\"<>^`{|}[].avi", "/a%5Cb%22%3C%3E%5E%60%7B%7C%7D%5B%5D.avi"},
      {"/-._~!$&'()*+,;=:@", "/-._~!$&'()*+,;=:@"},
      {std::string("/a\0b", 4), "/a%00b"},
  };
  for (const auto& [bytes, encoded] : cases)
    EXPECT_EQ(percentEncodePath(bytes), encoded) << bytes;
}

// Either hex case is accepted and one level is undone, so %2541 becomes %41. A percent not
// followed by two hex digits is kept literally.
TEST(PercentDecode, UndoesEveryEscapeAndKeepsALoosePercent) {
  const std::pair<std::string, std::string> cases[] = {
      {"caf%C3%A9", "caf\xC3\xA9"},
      {"caf%c3%a9", "caf\xC3\xA9"},
      {"%41%2F%5c", "A/\\"},
      {"100%", "100%"},
      {"100%2", "100%2"},
      {"%zz%4", "%zz%4"},
      {"%2541", "%41"},
      {std::string("a%00b"), std::string("a\0b", 3)},
  };
  for (const auto& [text, bytes] : cases)
    EXPECT_EQ(percentDecode(text), bytes) << text;
}

TEST(PercentEncodePath, DecodesBackToTheSameBytes) {
  // All 256 byte values, NUL included, must come back unchanged after encoding then decoding.
  std::string all;
  for (int byte = 0; byte < 256; ++byte)
    all += static_cast<char>(byte);
  EXPECT_EQ(percentDecode(percentEncodePath(all)), all);
}

} // namespace
} // namespace sdcb
