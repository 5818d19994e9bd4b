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

namespace sdcb::sim {
namespace {

constexpr const char* kPageType = "text/plain";
constexpr auto kPoll = std::chrono::milliseconds(20);
// Enough workers for many held or stalled requests next to live ones.
constexpr std::size_t kWorkers = 32;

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
      m_cardPage(options.cardDir) {
  m_http.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
  m_http.set_keep_alive_timeout(2);
  // Headers and body go out in separate writes; without this, Nagle and delayed ACKs hold each
  // small body back for about 40 ms on a reused connection.
  m_http.set_tcp_nodelay(true);
  m_http.set_pre_routing_handler(
      [this](const httplib::Request& req, httplib::Response& res) { return preRoute(req, res); });
  m_http.Get(".*",
             [this](const httplib::Request& req, httplib::Response& res) { route(req, res); });
  m_http.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
    const std::string range =
        req.has_header("Range") ? " (Range: " + req.get_header_value("Range") + ")" : "";
    logFor(req, std::to_string(res.status) + range);
  });
}

int VideoServer::bind(int port) {
  if (port == 0) return m_http.bind_to_any_port("127.0.0.1");
  return m_http.bind_to_port("127.0.0.1", port) ? port : -1;
}

bool VideoServer::serve() {
  m_http.listen_after_bind();
  return m_goingDown;
}

void VideoServer::stop() {
  m_closing = true;
  m_http.stop();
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
  if (!loginAccepted(req)) {
    res.status = 401;
    res.set_header("WWW-Authenticate", "Basic realm=\"GXV3504\"");
    res.set_content(errorPage(401), kPageType);
    return Server::HandlerResponse::Handled;
  }
  for (const std::string& pattern : m_options.noAnswer) {
    if (!matchesPattern(pattern, req.path, req.target)) continue;
    logFor(req, "held without an answer");
    const auto socket = connectionSocket(req.local_port, req.remote_port);
    while (!m_closing && !(socket && peerClosed(*socket)))
      std::this_thread::sleep_for(kPoll);
    // Drop the connection so that no answer is ever written.
    if (socket) ::shutdown(*socket, SHUT_RDWR);
    logFor(req, "held request ends");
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
      faults, m_closing, faultLog(req));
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
  // A suffix range ("bytes=-N") or several ranges are answered with the whole file.
  if (req.ranges.size() != 1 || req.ranges[0].first < 0) dropRanges(req);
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
  const BodyFaults faults = faultsFor(req);
  setStreamedBody(
      res, size, type,
      [open](std::uint64_t offset, char* buffer, std::size_t length) -> long {
        const ssize_t got = ::pread(open->fd, buffer, length, static_cast<off_t>(offset));
        return got > 0 ? static_cast<long>(got) : -1;
      },
      faults, m_closing, faultLog(req));
}

} // namespace sdcb::sim
