#pragma once
// A listing page parsed while it arrives: the whole lines that have come are handed to the
// parser, on a thread of its own when the page's buffer never moves (its length was announced
// and reserved), so that the parse runs beside the transfer instead of after it.
#include "core/listing/listing_parser.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>

namespace sdcb {

class ListingStream {
public:
  // threaded: the page's buffer stays where it is until finish() or stop() (its length was
  // announced and reserved); else each piece is parsed at once, on the calling thread.
  ListingStream(ListingMode mode, const std::array<bool, 4>& cameras, bool storageRule,
                std::string label, std::size_t expectedBytes, bool threaded);
  // Stops the parse and waits for it.
  ~ListingStream();
  ListingStream(const ListingStream&) = delete;
  ListingStream& operator=(const ListingStream&) = delete;

  // The page's bytes so far (the same buffer each time): the whole lines among them are parsed.
  void grow(const char* page, std::size_t size);
  // The whole page: the rest is parsed, and the result is ready when this returns.
  ListingResult finish(const char* page, std::size_t size);
  // The page is not whole: the parse ends unfinished; its bytes may go when this returns.
  void stop();

private:
  void hand(std::string_view piece);
  void work();

  ListingParser m_parser;
  const bool m_threaded;
  static constexpr std::size_t kNotYet = static_cast<std::size_t>(-1);
  std::size_t m_bodyStart = kNotYet; // after the first line end, which carries nothing
  std::size_t m_scanned = 0;         // bytes looked at for a line end
  std::size_t m_handed = 0;          // bytes handed to the parser

  std::thread m_thread;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<std::string_view> m_pieces; // under m_mutex
  bool m_closed = false;                 // under m_mutex: no piece comes any more
  bool m_stopped = false;                // under m_mutex: the rest is of no use
};

} // namespace sdcb
