/*
 * Splits a captured page into lines. pageBody drops the first line. PageLineReader hands out the
 * later lines as views, keeping the next CR and LF positions cached between calls. shownLines
 * joins those lines into display text of bounded size and counts the body bytes it leaves out, and
 * pageLines collects every line of a page body.
 */
#include "core/listing/page_lines.h"

#include <algorithm>
#include <cstring>

namespace sdcb {

std::string_view pageBody(std::string_view page) {
  const std::size_t end = page.find_first_of("\r\n");
  if (end == std::string_view::npos) return {};
  std::size_t next = end + 1;
  // A CR directly followed by LF is one line end. A lone CR is also one, so "a\rb" gives the body
  // "b".
  if (page[end] == '\r' && next < page.size() && page[next] == '\n') ++next;
  return page.substr(next);
}

std::size_t PageLineReader::nextOf(char c, std::size_t& cached) {
  // A cached position stays valid while it is at or after m_pos. When nothing is found, the cache
  // holds the body size, so a body without that byte is scanned only once.
  if (cached != kUnknown && cached >= m_pos) return cached;
  const void* hit = std::memchr(m_body.data() + m_pos, c, m_body.size() - m_pos);
  cached =
      hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - m_body.data()) : m_body.size();
  return cached;
}

bool PageLineReader::next(std::string_view& line) {
  const std::size_t size = m_body.size();
  if (m_pos >= size) return false;
  const std::size_t end = std::min(nextOf('\n', m_nextLf), nextOf('\r', m_nextCr));
  // A line longer than kMaxPageLineLength is cut, but m_pos still moves past its real line end, so
  // the cut-off rest is dropped rather than handed out as the next line.
  line = m_body.substr(m_pos, std::min(end - m_pos, kMaxPageLineLength));
  std::size_t next = end + 1;
  // end < size keeps this from reading past the body when the last line has no line end.
  if (end < size && m_body[end] == '\r' && next < size && m_body[next] == '\n') ++next;
  m_pos = next;
  return true;
}

bool PageLineReader::nextNonEmpty(std::string_view& line) {
  // At the start of a line, every CR or LF ends an empty line (a CR LF pair ends one).
  const std::size_t size = m_body.size();
  while (m_pos < size && (m_body[m_pos] == '\n' || m_body[m_pos] == '\r'))
    ++m_pos;
  return next(line);
}

ShownLines shownLines(std::string_view body, std::size_t maxBytes) {
  ShownLines shown;
  shown.text.reserve(std::min(body.size(), maxBytes));
  PageLineReader reader(body);
  std::size_t kept = 0; // body bytes shown: the lines and their line ends
  for (std::string_view line; shown.text.size() < maxBytes && reader.next(line);) {
    const std::size_t start = static_cast<std::size_t>(line.data() - body.data());
    if (start > 0) shown.text += '\n';
    // The min keeps room at zero when the joining LF alone has reached maxBytes.
    const std::size_t room = maxBytes - std::min(maxBytes, shown.text.size());
    line = line.substr(0, room);
    shown.text += line;
    const std::size_t end = reader.position();
    std::size_t lineEnd = 0;
    // Counts the line end's own bytes, none for a last line without one. "ab\r\ncd" gives kept
    // 2+2+2 = 6, so omitted is 0. Bytes cut from an overlong line are never counted, so they show
    // up in omitted.
    if (end > start && (body[end - 1] == '\n' || body[end - 1] == '\r'))
      lineEnd = end >= start + 2 && body[end - 2] == '\r' && body[end - 1] == '\n' ? 2 : 1;
    kept += line.size() + lineEnd;
  }
  shown.omitted = body.size() - std::min(body.size(), kept);
  return shown;
}

std::vector<std::string_view> pageLines(std::string_view page) {
  std::vector<std::string_view> lines;
  PageLineReader reader(pageBody(page));
  for (std::string_view line; reader.next(line);)
    lines.push_back(line);
  return lines;
}

} // namespace sdcb
