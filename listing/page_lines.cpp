#include "listing/page_lines.h"

#include <algorithm>
#include <cstring>

namespace sdcb {

namespace {

// Finds the next byte c at or after from, remembering the answer so that a page with few (or no)
// bytes of one kind is not searched again and again for them.
class NextByte {
public:
  NextByte(std::string_view text, char c) : m_text(text), m_c(c) {}

  std::size_t at(std::size_t from) {
    if (m_next != kUnknown && m_next >= from) return m_next;
    const void* hit = from < m_text.size()
                          ? std::memchr(m_text.data() + from, m_c, m_text.size() - from)
                          : nullptr;
    m_next = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - m_text.data())
                 : m_text.size();
    return m_next;
  }

private:
  static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);
  std::string_view m_text;
  char m_c;
  std::size_t m_next = kUnknown;
};

} // namespace

std::vector<std::string> pageLines(std::string_view pageBytes) {
  std::vector<std::string> lines;
  if (pageBytes.empty()) return lines;
  // A storage page line is some fifty bytes long; a rough guess saves most regrowth.
  lines.reserve(pageBytes.size() / 48 + 1);

  NextByte nextLf(pageBytes, '\n');
  NextByte nextCr(pageBytes, '\r');
  const std::size_t size = pageBytes.size();
  bool first = true;
  std::size_t start = 0;
  while (start < size) {
    const std::size_t end = std::min(nextLf.at(start), nextCr.at(start));
    if (first) {
      first = false;
    } else {
      lines.emplace_back(pageBytes.substr(start, std::min(end - start, kMaxPageLineLength)));
    }
    std::size_t next = end + 1;
    if (end < size && pageBytes[end] == '\r' && next < size && pageBytes[next] == '\n') ++next;
    start = next;
  }
  return lines;
}

} // namespace sdcb
