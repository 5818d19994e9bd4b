#pragma once
// The simulated video server: login check, the command pages, the card's files and the
// fault switches, over httplib on 127.0.0.1.
#include "sim/body_stream.h"
#include "sim/page_cache.h"
#include "sim/sim_options.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include <httplib.h>

namespace sdcb::sim {

// Serialises the access log lines of all connection threads; standard error, and a file if
// one is given.
class AccessLog {
public:
  explicit AccessLog(const std::string& file = {});
  // False when a file was given and cannot be written.
  bool ok() const { return !m_file.fail(); }
  void write(const std::string& line);

private:
  std::mutex m_mutex;
  std::ofstream m_file;
};

class VideoServer {
public:
  // listingPage: the page served instead of the card's own when set (--listing-lines).
  VideoServer(const SimOptions& options, std::shared_ptr<const std::string> listingPage,
              AccessLog& log);
  VideoServer(const VideoServer&) = delete;
  VideoServer& operator=(const VideoServer&) = delete;

  // Empty when the server can bind; else why not (an unreadable certificate or key).
  std::string setupError() const;
  // Binds 127.0.0.1:port (0: a free one); returns the port, or -1 when it cannot bind.
  int bind(int port);
  // Serves until stop() or a restart command that takes the server down; true in that case.
  bool serve();
  // Closes the port, ends open transfers and stalled or held requests; callable from any thread.
  void stop();

private:
  httplib::Server::HandlerResponse preRoute(const httplib::Request& req, httplib::Response& res);
  void route(const httplib::Request& req, httplib::Response& res);
  void serveFile(const httplib::Request& req, httplib::Response& res);
  void setPage(const httplib::Request& req, httplib::Response& res, std::string page);
  void setPage(const httplib::Request& req, httplib::Response& res,
               std::shared_ptr<const std::string> page);
  bool loginAccepted(const httplib::Request& req) const;
  static std::string describe(const httplib::Request& req);
  void logFor(const httplib::Request& req, const std::string& what);
  std::function<void(std::string)> faultLog(const httplib::Request& req);
  BodyFaults faultsFor(const httplib::Request& req);
  Framing framing() const { return m_options.chunked ? Framing::Chunked : Framing::Length; }
  void leaveUnanswered(const httplib::Request& req, httplib::Response& res, bool hold);

  const SimOptions& m_options;
  std::shared_ptr<const std::string> m_listingPage;
  AccessLog& m_log;
  PageCache m_cardPage;
  // Paths a fault has struck once (--fault-once).
  std::mutex m_faultedMutex;
  std::set<std::string> m_faulted;
  // An httplib::SSLServer with --tls-cert.
  std::unique_ptr<httplib::Server> m_http;
  std::atomic<bool> m_closing{false};
  std::atomic<bool> m_goingDown{false};
  // The system information page counts its uptime from here; a restart starts it anew.
  const std::chrono::steady_clock::time_point m_started = std::chrono::steady_clock::now();
};

} // namespace sdcb::sim
