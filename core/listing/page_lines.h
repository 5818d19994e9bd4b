#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sdcb {

// The longest part of a page line that is kept; the rest of a longer line is cut off.
inline constexpr std::size_t kMaxPageLineLength = 4096;

// The page without its first line, which carries nothing the listing needs: everything after
// the first line end (CR LF, LF or CR). Empty when the page has no second line.
std::string_view pageBody(std::string_view page);

// Walks the lines of a page body as views into it, without copying or allocating: CR LF, a lone
// LF and a lone CR each end a line; a line end at the very end opens no further line. Each line
// is cut to kMaxPageLineLength bytes. The body must outlive the reader and its lines.
class PageLineReader {
public:
  explicit PageLineReader(std::string_view body) : m_body(body) {}
  // The next line, or false at the end.
  bool next(std::string_view& line);
  // The next line that is not empty: a page of nothing but line ends is passed over at the speed
  // of a byte scan, since an empty line never carries anything.
  bool nextNonEmpty(std::string_view& line);
  // Where the next line starts: past the line end of the last line given.
  std::size_t position() const { return m_pos; }

private:
  std::size_t nextOf(char c, std::size_t& cached);

  std::string_view m_body;
  std::size_t m_pos = 0;
  // The next CR and LF at or after m_pos, remembered so that a page with few (or no) bytes of
  // one kind is not searched again and again for them.
  std::size_t m_nextCr = kUnknown;
  std::size_t m_nextLf = kUnknown;
  static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);
};

// The lines of a page body as a text box shows them: each line cut as PageLineReader cuts it, the
// lines joined by LF, and no more lines once maxBytes are reached, so that a huge page cannot
// freeze the window; omitted counts the body's bytes that the text leaves out.
struct ShownLines {
  std::string text;
  std::size_t omitted = 0;
};
ShownLines shownLines(std::string_view body, std::size_t maxBytes);

// The lines of a captured page (without its first line) as views into it.
std::vector<std::string_view> pageLines(std::string_view page);

} // namespace sdcb
