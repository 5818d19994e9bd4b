#pragma once
// The HTTP engine: one worker thread that runs every transfer of the program (page fetches,
// server commands and downloads) on one libcurl multi handle. It carries bytes and reports what
// happened; what to ask for and what an answer means is decided by its callers.
//
// Callbacks run on the engine's thread. From there a caller may start, cancel and time things at
// once; from any other thread it posts a task (post, or run to wait for it).
#include "core/server/http_head.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sdcb {

struct HttpRequest {
  std::string url; // sent as it stands; never with a login inside
  // HTTP Basic, sent with the request itself to the scheme, host and port of url only: never on
  // a challenge, never along a redirect (none is followed).
  bool sendLogin = false;
  std::string user;
  std::string password;
  bool headOnly = false;
  std::vector<std::string> headers; // "Name: value"
  std::string userAgent;
  // A new connection, closed when the answer is in: nothing can send the request a second time
  // on another one (a server command must reach the server at most once).
  bool freshConnection = false;
  // "sha256//BASE64": a certificate with this public key and no other is accepted, whoever
  // signed it; empty: the system's trust decides.
  std::string pinnedKey;
  // Bytes per second at most; 0: no cap.
  std::int64_t maxBytesPerSecond = 0;
  // Nothing received for this long ends the transfer as Stalled; 0: never.
  int stallTimeoutMs = 0;
  // Not complete this long after its start: ends as Deadline; 0: never.
  int deadlineMs = 0;
  // The server's certificate chain is handed to the end report (HttpOutcome::certificates).
  bool wantCertificates = false;
  // Only the TLS handshake, no request at all: for looking at a certificate before any login
  // is sent.
  bool connectOnly = false;
};

enum class HttpEnd {
  Complete,   // the whole answer came
  Cut,        // the connection ended before the answer was whole (or before any answer)
  Refused,    // no connection: refused, host not found, unreachable
  Stalled,    // nothing came for stallTimeoutMs
  Deadline,   // not complete within deadlineMs
  Untrusted,  // a certificate that the system does not trust and no pin accepts
  KeyChanged, // a certificate whose key is not the pinned one
  Failed,     // anything else (a bad address, a TLS failure, ...)
};

struct HttpOutcome {
  HttpEnd end = HttpEnd::Failed;
  // What went wrong, in the network's own words; empty when Complete.
  std::string text;
  // The head of the answer came (it was handed to onHead).
  bool answered = false;
  // With wantCertificates: the fields that describe each certificate of the chain ("Subject",
  // "Start date", "Expire date", "Cert" with the PEM text, ...), the server's own first.
  std::vector<std::vector<std::pair<std::string, std::string>>> certificates;
};

struct HttpCallbacks {
  // The head of the answer; false ends the transfer with no further callback.
  std::function<bool(const HttpHead&)> onHead;
  // A piece of the body; false ends the transfer with no further callback.
  std::function<bool(const char*, std::size_t)> onBody;
  // The end, whatever it was; the last callback.
  std::function<void(const HttpOutcome&)> onEnd;
};

class HttpEngine {
public:
  using Id = std::uint64_t;

  HttpEngine();
  // Ends the thread; transfers still running end without further callbacks.
  ~HttpEngine();
  HttpEngine(const HttpEngine&) = delete;
  HttpEngine& operator=(const HttpEngine&) = delete;

  // Any thread: runs task on the engine's thread, after the tasks posted before it.
  void post(std::function<void()> task);
  // Any thread: runs task on the engine's thread and returns when it has run (at once when
  // called on that thread).
  void run(const std::function<void()>& task);
  bool onEngineThread() const;

  // Engine thread only. The transfer begins on the engine's next turn; its callbacks never run
  // inside this call.
  Id start(HttpRequest request, HttpCallbacks callbacks);
  // Engine thread only: ends the transfer; no callback of it runs any more.
  void cancel(Id id);
  // Engine thread only: runs task once, ms from now, on the engine's thread.
  Id after(int ms, std::function<void()> task);
  void cancelTimer(Id id);

private:
  struct Loop;
  std::unique_ptr<Loop> m_loop;
};

} // namespace sdcb
