#include "sim/server.h"

#include "sim/basic_auth.h"
#include "sim/body_stream.h"
#include "sim/card_layout.h"
#include "sim/connection_probe.h"
#include "sim/page_cache.h"
#include "sim/system_info_page.h"

#include <chrono>
#include <filesystem>
#include <iostream>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#error "videoserver-sim needs an httplib built with OpenSSL (CPPHTTPLIB_OPENSSL_SUPPORT) for HTTPS"
#endif

namespace sdcb::sim {
namespace {

constexpr const char* kPageType = "text/plain";
constexpr auto kPoll = std::chrono::milliseconds(20);
// Enough workers for many held or stalled requests next to live ones.
constexpr std::size_t kWorkers = 32;
// Marks a dropped request, whose access log line is written already: httplib still calls the
// logger for it, with a status that never went out. (A held request keeps that line, written when
// its connection ends; tests wait for it.)
constexpr const char* kDropped = "X-Sim-Dropped";

// An open card file, closed when the last reader of it is gone.
struct OpenFile {
  explicit OpenFile(int descriptor) : fd(descriptor) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
  int fd;
};

std::string contentTypeOf(const std::filesystem::path& file) {
  const std::string extension = file.extension().string();
  if (extension == ".avi") return "video/x-msvideo";
  if (extension == ".jpg") return "image/jpeg";
  return "application/octet-stream";
}

std::string reasonOf(int status) {
  switch (status) {
  case 400:
    return "Bad Request";
  case 401:
    return "Unauthorized";
  case 403:
    return "Forbidden";
  case 404:
    return "Not Found";
  case 416:
    return "Range Not Satisfiable";
  case 500:
    return "Internal Server Error";
  case 502:
    return "Bad Gateway";
  case 503:
    return "Service Unavailable";
  default:
    return "Status";
  }
}

std::string errorPage(int status) {
  return std::to_string(status) + " " + reasonOf(status) + "\r\n";
}

// httplib cuts every body with a content provider to the requested range after the handler,
// the error pages included, and a range past the end of a text body throws. Only a file answer
// keeps its range; the request object is the server's own, writable one, handed to us as const.
void dropRanges(const httplib::Request& req) {
  const_cast<httplib::Request&>(req).ranges.clear();
}

// The video server never compresses; httplib would, for a client that accepts it, which turns
// the byte counts of the body faults into counts of something else.
void dropAcceptEncoding(const httplib::Request& req) {
  const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
}

std::unique_ptr<httplib::Server> makeHttpServer(const SimOptions& options) {
  if (options.tlsCert.empty()) return std::make_unique<httplib::Server>();
  return std::make_unique<httplib::SSLServer>(options.tlsCert.c_str(), options.tlsKey.c_str());
}

bool isInside(const std::filesystem::path& file, const std::filesystem::path& root) {
  std::error_code error;
  const auto canonicalFile = std::filesystem::weakly_canonical(file, error);
  if (error) return false;
  const auto relative = canonicalFile.lexically_relative(root);
  return !relative.empty() && *relative.begin() != "..";
}

} // namespace

AccessLog::AccessLog(const std::string& file) {
  if (!file.empty()) m_file.open(file, std::ios::app);
}

void AccessLog::write(const std::string& line) {
  const std::lock_guard lock(m_mutex);
  std::cerr << line << std::endl;
  if (m_file.is_open()) m_file << line << std::endl;
}

VideoServer::VideoServer(const SimOptions& options, std::shared_ptr<const std::string> listingPage,
                         AccessLog& log)
    : m_options(options), m_listingPage(std::move(listingPage)), m_log(log),
      m_cardPage(options.cardDir), m_http(makeHttpServer(options)) {
  m_http->new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
  m_http->set_keep_alive_timeout(2);
  // Headers and body go out in separate writes; without this, Nagle and delayed ACKs hold each
  // small body back for about 40 ms on a reused connection.
  m_http->set_tcp_nodelay(true);
  m_http->set_pre_routing_handler(
      [this](const httplib::Request& req, httplib::Response& res) { return preRoute(req, res); });
  m_http->Get(".*",
              [this](const httplib::Request& req, httplib::Response& res) { route(req, res); });
  m_http->set_logger([this](const httplib::Request& req, const httplib::Response& res) {
    if (res.has_header(kDropped)) return;
    const std::string range =
        req.has_header("Range") ? " (Range: " + req.get_header_value("Range") + ")" : "";
    logFor(req, std::to_string(res.status) + range);
  });
}

std::string VideoServer::setupError() const {
  if (m_http->is_valid()) return {};
  return "cannot use the certificate " + m_options.tlsCert + " with the key " + m_options.tlsKey;
}

int VideoServer::bind(int port) {
  if (port == 0) return m_http->bind_to_any_port("127.0.0.1");
  return m_http->bind_to_port("127.0.0.1", port) ? port : -1;
}

bool VideoServer::serve() {
  m_http->listen_after_bind();
  return m_goingDown;
}

void VideoServer::stop() {
  m_closing = true;
  m_http->stop();
}

std::string VideoServer::describe(const httplib::Request& req) {
  return req.remote_addr + ":" + std::to_string(req.remote_port) + " " + req.method + " " +
         req.target;
}

void VideoServer::logFor(const httplib::Request& req, const std::string& what) {
  m_log.write(describe(req) + " " + what);
}

std::function<void(std::string)> VideoServer::faultLog(const httplib::Request& req) {
  return [this, who = describe(req)](const std::string& line) { m_log.write(who + " " + line); };
}

bool VideoServer::loginAccepted(const httplib::Request& req) const {
  const auto login = parseBasicAuthorization(req.get_header_value("Authorization"));
  return login && login->user == m_options.user && login->password == m_options.password;
}

httplib::Server::HandlerResponse VideoServer::preRoute(const httplib::Request& req,
                                                       httplib::Response& res) {
  using httplib::Server;
  if (m_options.noRanges || !req.path.starts_with(kMountPrefix)) dropRanges(req);
  dropAcceptEncoding(req);
  if (!loginAccepted(req)) {
    res.status = 401;
    res.set_header("WWW-Authenticate", "Basic realm=\"GXV3504\"");
    res.set_content(errorPage(401), kPageType);
    return Server::HandlerResponse::Handled;
  }
  for (const std::string& pattern : m_options.dropRules) {
    if (!matchesPattern(pattern, req.path, req.target)) continue;
    leaveUnanswered(req, res, false);
    return Server::HandlerResponse::Handled;
  }
  for (const std::string& pattern : m_options.noAnswer) {
    if (!matchesPattern(pattern, req.path, req.target)) continue;
    leaveUnanswered(req, res, true);
    return Server::HandlerResponse::Handled;
  }
  for (const PatternRule& rule : m_options.statusRules) {
    if (!matchesPattern(rule.pattern, req.path, req.target)) continue;
    res.status = std::stoi(rule.value);
    if (res.status == 401) res.set_header("WWW-Authenticate", "Basic realm=\"GXV3504\"");
    setPage(req, res, errorPage(res.status));
    return Server::HandlerResponse::Handled;
  }
  for (const PatternRule& rule : m_options.redirectRules) {
    if (!matchesPattern(rule.pattern, req.path, req.target)) continue;
    res.set_redirect(rule.value);
    return Server::HandlerResponse::Handled;
  }
  return Server::HandlerResponse::Unhandled;
}

// Logs the request, holds it until the client goes away or the server ends (hold) or not at
// all, then shuts the connection down so that no answer is ever written.
void VideoServer::leaveUnanswered(const httplib::Request& req, httplib::Response& res, bool hold) {
  if (!hold) res.set_header(kDropped, "1");
  const auto socket = connectionSocket(req.local_port, req.remote_port);
  if (hold) {
    logFor(req, "held without an answer");
    while (!m_closing && !(socket && peerClosed(*socket)))
      std::this_thread::sleep_for(kPoll);
    logFor(req, "held request ends");
  } else {
    logFor(req, "closed without an answer");
  }
  if (socket) ::shutdown(*socket, SHUT_RDWR);
}

void VideoServer::route(const httplib::Request& req, httplib::Response& res) {
  if (req.path == "/goform/storage") {
    setPage(req, res, m_listingPage ? m_listingPage : m_cardPage.page());
  } else if (req.path == "/goform/systeminfo") {
    const auto up = std::chrono::steady_clock::now() - m_started;
    setPage(req, res, systemInfoPage(std::chrono::duration_cast<std::chrono::seconds>(up).count()));
  } else if (req.path == "/goform/maintenance") {
    if (req.get_param_value("restart") == "yes") {
      logFor(req, "restart requested");
      if (m_options.restartDownSeconds > 0) {
        // Close the port before the answer goes out, so that the next request finds it down.
        m_goingDown = true;
        stop();
      }
    }
    setPage(req, res, "var maintenance = {\r\nrestart=ok\r\n");
  } else if (req.path.starts_with(kMountPrefix)) {
    serveFile(req, res);
  } else {
    res.status = 404;
    setPage(req, res, errorPage(404));
  }
}

// The body faults apply only below the fault path.
BodyFaults VideoServer::faultsFor(const httplib::Request& req) {
  if (!req.path.starts_with(m_options.faultPath)) return {};
  BodyFaults faults{m_options.cutAfter, m_options.stallAfter, m_options.rate};
  if (m_options.faultOnce) {
    const std::lock_guard lock(m_faultedMutex);
    if (!m_faulted.insert(req.path).second) faults.cutAfter = faults.stallAfter = std::nullopt;
  }
  return faults;
}

void VideoServer::setPage(const httplib::Request& req, httplib::Response& res, std::string page) {
  setPage(req, res, std::make_shared<const std::string>(std::move(page)));
}

void VideoServer::setPage(const httplib::Request& req, httplib::Response& res,
                          std::shared_ptr<const std::string> text) {
  if (text->empty()) {
    res.set_content("", kPageType);
    return;
  }
  const BodyFaults faults = faultsFor(req);
  setStreamedBody(
      res, text->size(), kPageType,
      [text](std::uint64_t offset, char* buffer, std::size_t length) -> long {
        if (offset >= text->size()) return -1;
        const std::size_t n = std::min<std::size_t>(length, text->size() - offset);
        std::copy_n(text->data() + offset, n, buffer);
        return static_cast<long>(n);
      },
      faults, framing(), m_closing, faultLog(req));
}

void VideoServer::serveFile(const httplib::Request& req, httplib::Response& res) {
  const auto file = cardFileOf(m_options.cardDir, req.path);
  std::error_code error;
  const auto root = std::filesystem::canonical(m_options.cardDir, error);
  const int fd =
      file && !error && isInside(*file, root) ? ::open(file->c_str(), O_RDONLY | O_CLOEXEC) : -1;
  auto open = std::make_shared<OpenFile>(fd);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    dropRanges(req);
    res.status = 404;
    setPage(req, res, errorPage(404));
    return;
  }
  const auto size = static_cast<std::uint64_t>(info.st_size);
  const std::string type = contentTypeOf(*file);
  // One range that begins inside the file is served; one that begins past its end is refused.
  // A suffix range ("bytes=-N"), a backwards one or several ranges are answered with the whole
  // file.
  if (req.ranges.size() != 1 || req.ranges[0].first < 0 ||
      (req.ranges[0].second >= 0 && req.ranges[0].second < req.ranges[0].first))
    dropRanges(req);
  if (!req.ranges.empty() && req.ranges[0].second >= static_cast<ssize_t>(size)) {
    // An end past the file's is its end (httplib would read past it).
    const_cast<httplib::Request&>(req).ranges[0].second = -1;
  }
  if (!req.ranges.empty() && static_cast<std::uint64_t>(req.ranges[0].first) >= size) {
    dropRanges(req);
    res.status = 416;
    res.set_header("Content-Range", "bytes */" + std::to_string(size));
    res.set_content(errorPage(416), kPageType);
    return;
  }
  if (size == 0) {
    res.set_content("", type);
    return;
  }
  std::uint64_t start = 0;
  std::uint64_t length = size;
  if (framing() == Framing::Chunked && !req.ranges.empty()) {
    // httplib leaves a chunked body whole under a 206; the part is cut here instead.
    start = static_cast<std::uint64_t>(req.ranges[0].first);
    const ssize_t last = req.ranges[0].second;
    length = (last < 0 ? size : static_cast<std::uint64_t>(last) + 1) - start;
    dropRanges(req);
    res.status = 206;
    res.set_header("Content-Range", "bytes " + std::to_string(start) + "-" +
                                        std::to_string(start + length - 1) + "/" +
                                        std::to_string(size));
  }
  const BodyFaults faults = faultsFor(req);
  setStreamedBody(
      res, length, type,
      [open, start](std::uint64_t offset, char* buffer, std::size_t count) -> long {
        const ssize_t got = ::pread(open->fd, buffer, count, static_cast<off_t>(start + offset));
        return got > 0 ? static_cast<long>(got) : -1;
      },
      faults, framing(), m_closing, faultLog(req));
}

} // namespace sdcb::sim
