/*
 * Parses an HTTP answer head one line at a time into an HttpHead. Each status line resets the
 * head, so an interim 1xx answer is thrown away and the next status line starts afresh. Fields are
 * collected until the blank line after a status of 200 or more, and only then is the body length
 * fixed. After that, every line is ignored until another status line arrives.
 */
#include "core/server/http_head.h"

#include <algorithm>

namespace sdcb {

namespace {

std::string_view trimmed(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && space(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && space(text.back()))
    text.remove_suffix(1);
  return text;
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
    // ASCII only: adding 32 maps 'A'..'Z' to 'a'..'z' and leaves every other byte as it is.
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  });
  return out;
}

// Decimal digits only, as many as a length can have; -1 for anything else.
std::int64_t plainNumber(std::string_view text) {
  // Eighteen digits stay below the int64 maximum of about 9.2e18, so value * 10 cannot overflow.
  if (text.empty() || text.size() > 18) return -1;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

} // namespace

std::string_view HttpHead::field(std::string_view lowerName) const {
  for (const auto& [name, value] : fields)
    if (name == lowerName) return value;
  return {};
}

bool HttpHeadReader::take(std::string_view raw) {
  const std::string_view line = trimmed(raw);
  if (line.rfind("HTTP/", 0) == 0) {
    m_head = HttpHead();
    m_complete = false;
    const std::size_t space = line.find(' ');
    if (space != std::string_view::npos) {
      const std::string_view rest = line.substr(space + 1);
      const std::size_t end = rest.find(' ');
      const std::string_view code = rest.substr(0, end);
      // Only exactly three digits count. Anything else, or plainNumber's -1 clamped to 0, gives
      // status 0, so a line like "HTTP/1.1 2x0" can never complete a head.
      m_head.status =
          code.size() == 3 ? static_cast<int>(std::max<std::int64_t>(0, plainNumber(code))) : 0;
      if (end != std::string_view::npos) m_head.reason = std::string(trimmed(rest.substr(end)));
    }
    return false;
  }
  if (line.empty()) {
    // Below 200 (a 1xx or an unreadable status) the blank line only ends the interim answer; a
    // second blank line after completion is ignored.
    if (m_head.status < 200 || m_complete) return false;
    m_complete = true;
    // A chunked body's length is told by its chunks; a Content-Length beside it means nothing.
    if (lower(m_head.field("transfer-encoding")).find("chunked") != std::string::npos) {
      m_head.contentLength = -1;
    } else {
      m_head.contentLength = plainNumber(m_head.field("content-length"));
    }
    return true;
  }
  if (m_complete) return false;
  const std::size_t colon = line.find(':');
  // Lines without a colon are dropped. The split is at the first colon, so "Host: a:80" keeps the
  // value "a:80".
  if (colon != std::string_view::npos)
    m_head.fields.emplace_back(lower(trimmed(line.substr(0, colon))),
                               std::string(trimmed(line.substr(colon + 1))));
  return false;
}

} // namespace sdcb
