/*
 * Turns a body reader into an httplib content provider that sends the body in pieces of at most
 * 256 KiB and applies throttle, cut and stall faults on the way. setStreamedBody builds one
 * StreamState that every call of the provider shares. Each call goes through sendNext, which
 * bounds the piece by the faults, reads it, writes it to the sink and, when throttled, sleeps
 * until the sent total is back on schedule. The sent field counts body bytes across calls and
 * drives every fault decision.
 */
#include "sim/body_stream.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace sdcb::sim {
namespace {

constexpr std::size_t kChunk = 256 * 1024;
constexpr auto kPoll = std::chrono::milliseconds(20);

struct StreamState {
  BodyReader reader;
  BodyFaults faults;
  const std::atomic<bool>* closing = nullptr;
  std::function<void(std::string)> log;
  std::vector<char> buffer;
  std::uint64_t sent = 0;
  std::chrono::steady_clock::time_point start;
};

// Sleeps until deadline unless the server closes first; false when it closes.
bool sleepUntil(std::chrono::steady_clock::time_point deadline, const std::atomic<bool>& closing) {
  while (!closing) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return true;
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(deadline - now, kPoll));
  }
  return false;
}

// Sends the next piece of the body, length bytes at most, read at offset; false ends the
// connection (a cut, a stall given up, a read or write error).
bool sendNext(StreamState& s, std::uint64_t offset, std::size_t length, httplib::DataSink& sink) {
  if (s.sent == 0) s.start = std::chrono::steady_clock::now();
  std::size_t chunk = std::min(length, kChunk);
  if (s.faults.rate > 0)
    chunk = std::min<std::size_t>(chunk, std::max<std::uint64_t>(1, s.faults.rate / 20));
  if (s.faults.cutAfter) {
    if (s.sent >= *s.faults.cutAfter) {
      s.log("cut the connection after " + std::to_string(s.sent) + " body bytes");
      return false;
    }
    // Capping the piece makes the sent total land exactly on the cut point: with cutAfter 1000,
    // 1000 bytes are sent and the next call cuts.
    chunk = std::min<std::size_t>(chunk, *s.faults.cutAfter - s.sent);
  }
  if (s.faults.stallAfter) {
    if (s.sent >= *s.faults.stallAfter) {
      s.log("stalled after " + std::to_string(s.sent) + " body bytes");
      // Keeps the connection open without sending anything until the server closes or the sink
      // stops being writable.
      while (!*s.closing && sink.is_writable())
        std::this_thread::sleep_for(kPoll);
      s.log("stalled connection ends");
      return false;
    }
    chunk = std::min<std::size_t>(chunk, *s.faults.stallAfter - s.sent);
  }
  if (s.buffer.size() < chunk) s.buffer.resize(chunk);
  const long got = s.reader(offset, s.buffer.data(), chunk);
  if (got <= 0) {
    s.log("read error at offset " + std::to_string(offset));
    return false;
  }
  if (!sink.write(s.buffer.data(), static_cast<std::size_t>(got))) return false;
  s.sent += static_cast<std::uint64_t>(got);
  if (s.faults.rate > 0) {
    // The schedule is measured from the first byte rather than per piece, so sleep overshoots do
    // not add up: 5000 bytes at 100000 B/s are due 50000 µs after start.
    const auto due = s.start + std::chrono::microseconds(s.sent * 1'000'000 / s.faults.rate);
    if (!sleepUntil(due, *s.closing)) return false;
  }
  return true;
}

} // namespace

void setStreamedBody(httplib::Response& res, std::uint64_t size, const std::string& contentType,
                     BodyReader reader, const BodyFaults& faults, Framing framing,
                     const std::atomic<bool>& closing, std::function<void(std::string)> log) {
  auto state = std::make_shared<StreamState>();
  state->reader = std::move(reader);
  state->faults = faults;
  state->closing = &closing;
  state->log = std::move(log);
  if (framing == Framing::Chunked) {
    // Returning false before done() leaves out the last chunk: the client sees a cut body.
    res.set_chunked_content_provider(
        contentType, [state, size](std::size_t, httplib::DataSink& sink) {
          StreamState& s = *state;
          if (s.sent >= size) {
            sink.done();
            return true;
          }
          // httplib's offset is ignored here and sent serves as the position, so each call
          // continues where the last one stopped.
          return sendNext(s, s.sent, static_cast<std::size_t>(size - s.sent), sink);
        });
    return;
  }
  res.set_content_provider(
      static_cast<std::size_t>(size), contentType,
      [state](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        return sendNext(*state, offset, length, sink);
      });
}

} // namespace sdcb::sim
