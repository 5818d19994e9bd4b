#pragma once
// The head of an HTTP answer as a client reads it, line by line. It comes from the server and is
// read as untrusted bytes: nothing in it is trusted to be well formed.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sdcb {

// The head of the final answer (after any 1xx).
struct HttpHead {
  int status = 0;
  std::string reason;
  // The announced body length; -1: none announced, not a plain number, or the body is chunked.
  std::int64_t contentLength = -1;
  // Field names in lower case, values trimmed, in the order received.
  std::vector<std::pair<std::string, std::string>> fields;
  // The value of the first field of that name (lower case), or "".
  std::string_view field(std::string_view lowerName) const;
};

class HttpHeadReader {
public:
  // One line of the head, with or without its line end. A status line begins an answer of its
  // own (a 1xx is followed by the real one); the empty line after a final status (200 and up)
  // completes the head. True when this line completed it.
  bool take(std::string_view line);
  bool complete() const { return m_complete; }
  const HttpHead& head() const { return m_head; }

private:
  HttpHead m_head;
  bool m_complete = false;
};

} // namespace sdcb
