#pragma once
// Streams a response body through httplib's content provider, chunk by chunk, so that large
// files never sit in memory, and applies the body faults (throttle, cut, stall) on the way.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <httplib.h>

namespace sdcb::sim {

struct BodyFaults {
  std::optional<std::uint64_t> cutAfter;
  std::optional<std::uint64_t> stallAfter;
  std::uint64_t rate = 0; // bytes per second; 0 = unthrottled
};

// Reads up to length bytes at offset into buffer; returns the count, or -1 on a read error.
using BodyReader = std::function<long(std::uint64_t offset, char* buffer, std::size_t length)>;

// How the body's end is told: by its Content-Length, or by the last (empty) chunk.
enum class Framing { Length, Chunked };

// Sets res to stream size bytes from reader. closing ends a throttle or a stall early (the
// server is stopping); log receives one line for each fault that strikes. A chunked body is
// read from offset 0 (the caller answers a range itself); one with a length is cut to the
// request's range by httplib, which passes the range's offsets to reader.
void setStreamedBody(httplib::Response& res, std::uint64_t size, const std::string& contentType,
                     BodyReader reader, const BodyFaults& faults, Framing framing,
                     const std::atomic<bool>& closing, std::function<void(std::string)> log);

} // namespace sdcb::sim
