/*
 * Parses a listing page from a buffer that grows between calls. grow skips everything up to the
 * first line end, then hands every whole line that has come as a view into the caller's buffer:
 * either parsed at once, or queued for a worker thread that the first piece starts. finish hands
 * the last, unterminated line, closes the queue and joins the worker before taking the result;
 * stop drops what is still queued.
 */
#include "net/listing_stream.h"

namespace sdcb {

namespace {
bool isLineEnd(char c) {
  return c == '\n' || c == '\r';
}
} // namespace

ListingStream::ListingStream(ListingMode mode, const std::array<bool, 4>& cameras, bool storageRule,
                             std::string label, std::size_t expectedBytes, bool threaded)
    : m_parser(mode, cameras, storageRule, std::move(label)), m_threaded(threaded) {
  m_parser.reserve(expectedBytes);
}

ListingStream::~ListingStream() {
  stop();
}

void ListingStream::grow(const char* page, std::size_t size) {
  if (m_bodyStart == kNotYet) {
    // A CR LF split between two pieces leaves an empty line, which the parse passes over.
    while (m_scanned < size && !isLineEnd(page[m_scanned]))
      ++m_scanned;
    if (m_scanned == size) return;
    m_bodyStart = m_handed = m_scanned + 1;
    m_scanned = m_bodyStart;
  }
  // Only what came since the last look is searched: a page without line ends costs one scan.
  std::size_t end = m_handed;
  // Searched backward from the newest byte down to those already scanned, so the last line end
  // wins and all lines before it go in one piece; with none, end stays at m_handed and nothing is
  // handed.
  for (std::size_t i = size; i > m_scanned; --i)
    if (isLineEnd(page[i - 1])) {
      end = i;
      break;
    }
  m_scanned = std::max(m_scanned, size);
  if (end <= m_handed) return;
  hand(std::string_view(page + m_handed, end - m_handed));
  m_handed = end;
}

ListingResult ListingStream::finish(const char* page, std::size_t size) {
  grow(page, size);
  // A last line with no line end is handed here; a page with no line end at all hands nothing.
  if (m_bodyStart != kNotYet && m_handed < size) {
    hand(std::string_view(page + m_handed, size - m_handed));
    m_handed = size;
  }
  if (m_thread.joinable()) {
    {
      const std::lock_guard lock(m_mutex);
      m_closed = true;
    }
    m_wake.notify_one();
    m_thread.join();
  }
  return m_parser.take();
}

void ListingStream::stop() {
  if (!m_thread.joinable()) return;
  {
    const std::lock_guard lock(m_mutex);
    m_closed = true;
    m_stopped = true;
  }
  m_wake.notify_one();
  m_thread.join();
}

void ListingStream::hand(std::string_view piece) {
  if (!m_threaded) {
    m_parser.feed(piece);
    return;
  }
  {
    const std::lock_guard lock(m_mutex);
    m_pieces.push_back(piece);
  }
  if (!m_thread.joinable()) {
    m_thread = std::thread([this] { work(); });
    return;
  }
  m_wake.notify_one();
}

void ListingStream::work() {
  for (;;) {
    std::string_view piece;
    {
      std::unique_lock lock(m_mutex);
      m_wake.wait(lock, [this] { return m_stopped || !m_pieces.empty() || m_closed; });
      // Once stopped, queued pieces are dropped; once only closed, the queue is parsed to its end
      // first.
      if (m_stopped || (m_pieces.empty() && m_closed)) return;
      piece = m_pieces.front();
      m_pieces.pop_front();
    }
    m_parser.feed(piece);
  }
}

} // namespace sdcb
