/*
 * One worker thread owns a libcurl multi handle, every transfer, every timer and a pool of spare
 * easy handles; other threads reach it only through post, which queues a task under the mutex and
 * wakes curl_multi_poll. Each turn of the loop runs the posted tasks, puts newly started transfers
 * on the wire, drives curl, takes silenced transfers off, reports finished ones, fires due timers
 * and ends transfers past their stall or deadline limits, then sleeps as long as nothing is due.
 * start and cancel only record ids in toAdd and toRemove, so handles change on the multi handle
 * only between calls to curl_multi_perform, never inside a callback.
 */
#include "net/http_engine.h"

#include "net/os_error.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace sdcb {

namespace {

using Clock = std::chrono::steady_clock;

// Big reads: few callbacks per file, and one file write per read or so.
constexpr long kBufferSize = 256 * 1024;
// How often stalls and deadlines are looked at while anything runs.
constexpr int kCheckMs = 25;

// std::call_once makes curl_global_init run once per process, however many engines are made and on
// whatever threads.
void globalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

// Apart from tasks and stopping, which the mutex guards, its members are used by the loop thread
// and by the calls the header keeps to that thread.
struct HttpEngine::Loop {
  struct Transfer {
    Id id = 0;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    HttpRequest request;
    HttpCallbacks callbacks;
    HttpHeadReader reader;
    bool silenced = false; // cancelled or told to stop by a callback: no callback any more
    // started is set when the handle goes on the multi handle, so a deadline counts from then and
    // not from start(); each header line or body piece moves lastData on.
    Clock::time_point started;
    Clock::time_point lastData;
    // curl writes its detailed message here; outcomeOf prefers it to the generic text of the code.
    char error[CURL_ERROR_SIZE] = {};
  };
  struct Timer {
    Clock::time_point due;
    std::function<void()> task;
  };

  CURLM* multi = nullptr;
  std::thread thread;
  std::thread::id threadId;
  std::mutex mutex;
  std::deque<std::function<void()>> tasks; // under mutex
  bool stopping = false;                   // under mutex

  // Transfers and timers draw from this one counter, so no transfer id equals a timer id.
  Id nextId = 1;
  std::map<Id, std::unique_ptr<Transfer>> transfers;
  std::vector<Id> toAdd;    // started, not yet on the multi handle
  std::vector<Id> toRemove; // silenced, still on the multi handle
  std::map<Id, Timer> timers;
  // Handles that release has reset; configure takes from here before making a new one, and only
  // ~Loop frees them.
  std::vector<CURL*> spareHandles;

  Loop() {
    globalInit();
    multi = curl_multi_init();
    thread = std::thread([this] { main(); });
    threadId = thread.get_id();
  }

  // Transfers still held are released without onEnd. The multi handle is cleaned up last because
  // release removes handles from it.
  ~Loop() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    curl_multi_wakeup(multi);
    thread.join();
    for (auto& [id, transfer] : transfers)
      release(*transfer);
    transfers.clear();
    for (CURL* easy : spareHandles)
      curl_easy_cleanup(easy);
    curl_multi_cleanup(multi);
  }

  void post(std::function<void()> task) {
    {
      std::lock_guard lock(mutex);
      tasks.push_back(std::move(task));
    }
    // Wakes curl_multi_poll, which may otherwise sleep up to a second, so the task runs promptly.
    curl_multi_wakeup(multi);
  }

  void main() {
    for (;;) {
      std::deque<std::function<void()>> batch;
      bool last = false;
      {
        std::lock_guard lock(mutex);
        last = stopping;
        // The whole queue is taken in one lock, so posters never wait for tasks to run, and a task
        // posted while the batch runs waits for the next turn.
        batch.swap(tasks);
      }
      // What was posted before the end still runs (a copy's last clean-up, say); transfers it
      // starts do not.
      for (auto& task : batch)
        task();
      if (last) return;
      batch.clear();
      // Transfers started by the batch's tasks go on the wire in this same turn.
      addStarted();
      int running = 0;
      curl_multi_perform(multi, &running);
      removeSilenced();
      readEnds();
      runTimers();
      checkTimes();
      // A second pass catches ids that readEnds queued for silenced transfers and cancels made by
      // onEnd callbacks and timers; addStarted then puts on the transfers those started, so
      // neither waits out a poll.
      removeSilenced();
      addStarted();
      curl_multi_poll(multi, nullptr, 0, pollMs(), nullptr);
    }
  }

  // Example: curl asks for 300 ms, a timer is due in 40 ms and a download has a stall limit, so
  // the wait is min(300, 40, 25) = 25 ms. No curl time-out (-1) means 1000 ms, and an overdue
  // timer gives 0.
  int pollMs() {
    long curlMs = -1;
    curl_multi_timeout(multi, &curlMs);
    int wait = curlMs < 0 ? 1000 : static_cast<int>(std::min<long>(curlMs, 1000));
    const auto now = Clock::now();
    for (const auto& [id, timer] : timers) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(timer.due - now).count();
      wait = std::min<int>(wait, static_cast<int>(std::max<long long>(0, left)));
    }
    for (const auto& [id, transfer] : transfers)
      if (transfer->request.stallTimeoutMs > 0 || transfer->request.deadlineMs > 0)
        wait = std::min(wait, kCheckMs);
    // Ids still queued, for example from an onEnd that started or cancelled a transfer, make the
    // loop turn again at once.
    if (!toAdd.empty() || !toRemove.empty()) wait = 0;
    return wait;
  }

  Id start(HttpRequest request, HttpCallbacks callbacks) {
    auto transfer = std::make_unique<Transfer>();
    const Id id = nextId++;
    transfer->id = id;
    transfer->request = std::move(request);
    transfer->callbacks = std::move(callbacks);
    transfers.emplace(id, std::move(transfer));
    toAdd.push_back(id);
    return id;
  }

  // silenced is set first, so any callback curl still makes returns 0 and onEnd never runs.
  // Removal from the multi handle waits for removeSilenced, since cancel may run inside a curl
  // callback during curl_multi_perform.
  void cancel(Id id) {
    const auto found = transfers.find(id);
    if (found == transfers.end()) return;
    Transfer& transfer = *found->second;
    transfer.silenced = true;
    if (!transfer.easy) {
      // Never added: nothing of it is on the wire.
      transfers.erase(found);
      return;
    }
    toRemove.push_back(id);
  }

  void addStarted() {
    // Swapped out, so transfers that an onEnd started during this pass land in a fresh list for
    // the next one.
    const std::vector<Id> ids = std::exchange(toAdd, {});
    for (const Id id : ids) {
      const auto found = transfers.find(id);
      // Cancelled before it was ever added: cancel has already erased it.
      if (found == transfers.end()) continue;
      Transfer& transfer = *found->second;
      // A failed configure ends the transfer at once with the default end, Failed.
      if (!configure(transfer)) {
        HttpOutcome outcome;
        outcome.text = "the request could not be made";
        end(id, outcome);
        continue;
      }
      transfer.started = Clock::now();
      transfer.lastData = transfer.started;
      curl_multi_add_handle(multi, transfer.easy);
    }
  }

  void removeSilenced() {
    const std::vector<Id> ids = std::exchange(toRemove, {});
    for (const Id id : ids) {
      const auto found = transfers.find(id);
      // The same id can be queued twice, by cancel and by readEnds; the second lookup finds
      // nothing.
      if (found == transfers.end()) continue;
      release(*found->second);
      transfers.erase(found);
    }
  }

  // The handle leaves the multi handle before curl_easy_reset clears all its options, so a reused
  // handle carries nothing of its last request. A second call does nothing: both pointers are
  // nulled.
  void release(Transfer& transfer) {
    if (transfer.easy) {
      curl_multi_remove_handle(multi, transfer.easy);
      curl_easy_reset(transfer.easy);
      spareHandles.push_back(transfer.easy);
      transfer.easy = nullptr;
    }
    if (transfer.headers) curl_slist_free_all(transfer.headers);
    transfer.headers = nullptr;
  }

  // CURLOPT_PRIVATE and both callback data pointers point at the Transfer; it is held by a
  // unique_ptr, so its address stays put while the map changes.
  bool configure(Transfer& transfer) {
    CURL* easy = nullptr;
    if (!spareHandles.empty()) {
      easy = spareHandles.back();
      spareHandles.pop_back();
    } else {
      easy = curl_easy_init();
    }
    if (!easy) return false;
    transfer.easy = easy;
    const HttpRequest& r = transfer.request;
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
    curl_easy_setopt(easy, CURLOPT_URL, r.url.c_str());
    // A URL of any other scheme fails instead of being fetched by another protocol.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.error);
    // A redirect is an answer like any other: following it could carry the login elsewhere.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    // Only the login the user typed, never one from a file in the home folder, and no proxy
    // from the environment.
    curl_easy_setopt(easy, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kBufferSize);
    if (r.sendLogin) {
      // Basic alone is sent with the request; no other scheme means no second round on a 401.
      curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
      curl_easy_setopt(easy, CURLOPT_USERNAME, r.user.c_str());
      curl_easy_setopt(easy, CURLOPT_PASSWORD, r.password.c_str());
    }
    if (r.headOnly) curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    // curl stops after the connection and its TLS handshake and ends the transfer; any
    // certificates are read in outcomeOf.
    if (r.connectOnly) curl_easy_setopt(easy, CURLOPT_CONNECT_ONLY, 1L);
    for (const std::string& header : r.headers)
      transfer.headers = curl_slist_append(transfer.headers, header.c_str());
    if (transfer.headers) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headers);
    if (!r.userAgent.empty()) curl_easy_setopt(easy, CURLOPT_USERAGENT, r.userAgent.c_str());
    if (r.freshConnection) {
      curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
      curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    }
    if (!r.pinnedKey.empty()) {
      // The box's own certificate: its key is what the user accepted, whoever signed it.
      curl_easy_setopt(easy, CURLOPT_PINNEDPUBLICKEY, r.pinnedKey.c_str());
      // Peer and host checks are off, so the pin alone decides; a key that differs ends as
      // KeyChanged.
      curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
      curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
    }
    if (r.wantCertificates) {
      curl_easy_setopt(easy, CURLOPT_CERTINFO, 1L);
      if (r.connectOnly) {
        // Only looked at, to be shown: nothing is sent over this connection.
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
      }
    }
    if (r.maxBytesPerSecond > 0)
      curl_easy_setopt(easy, CURLOPT_MAX_RECV_SPEED_LARGE,
                       static_cast<curl_off_t>(r.maxBytesPerSecond));
    // Plain static functions, as curl calls function pointers; the Transfer comes back through the
    // data pointer.
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Loop::onHeaderLine);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Loop::onData);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    return true;
  }

  // Returning other than bytes makes curl abort the transfer; readEnds then finds it silenced and
  // removes it without onEnd. onHead runs only on the line for which reader.take reports true, and
  // an answer with no onHead simply goes on.
  static std::size_t onHeaderLine(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    if (transfer.silenced) return 0;
    transfer.lastData = Clock::now();
    if (!transfer.reader.take(std::string_view(data, bytes))) return bytes;
    if (transfer.callbacks.onHead && !transfer.callbacks.onHead(transfer.reader.head())) {
      transfer.silenced = true;
      return 0;
    }
    return bytes;
  }

  static std::size_t onData(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    if (transfer.silenced) return 0;
    transfer.lastData = Clock::now();
    if (transfer.callbacks.onBody && !transfer.callbacks.onBody(data, bytes)) {
      transfer.silenced = true;
      return 0;
    }
    return bytes;
  }

  void readEnds() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      Transfer* transfer = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
      if (!transfer) continue;
      const CURLcode code = message->data.result;
      if (transfer->silenced) {
        toRemove.push_back(transfer->id);
        continue;
      }
      // outcomeOf runs before end releases the handle, since the reset would drop the certificate
      // chain and the OS error it reads.
      HttpOutcome outcome = outcomeOf(*transfer, code);
      end(transfer->id, outcome);
    }
  }

  // detail is used only for codes not named below. Example: a refused connection with OS error set
  // gives Refused with socketErrorText's wording; one with no OS error gives curl's generic
  // message.
  HttpOutcome outcomeOf(Transfer& transfer, CURLcode code) {
    HttpOutcome outcome;
    outcome.answered = transfer.reader.complete();
    if (transfer.request.wantCertificates) outcome.certificates = certificatesOf(transfer.easy);
    const std::string detail = transfer.error[0] ? transfer.error : curl_easy_strerror(code);
    switch (code) {
    case CURLE_OK:
      outcome.end = HttpEnd::Complete;
      break;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      outcome.end = HttpEnd::Cut;
      // The same code reads differently depending on whether the head of the answer had come.
      outcome.text = transfer.reader.complete()
                         ? "the connection was cut"
                         : "the server closed the connection without an answer";
      break;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST: {
      outcome.end = HttpEnd::Refused;
      long osError = 0;
      curl_easy_getinfo(transfer.easy, CURLINFO_OS_ERRNO, &osError);
      if (code == CURLE_COULDNT_RESOLVE_HOST) {
        outcome.text = "host not found";
      } else if (osError != 0) {
        outcome.text = socketErrorText(osError);
      } else {
        outcome.text = curl_easy_strerror(code);
      }
      break;
    }
    case CURLE_OPERATION_TIMEDOUT:
      outcome.end = HttpEnd::Stalled;
      outcome.text = "time-out";
      break;
    case CURLE_PEER_FAILED_VERIFICATION:
      outcome.end = HttpEnd::Untrusted;
      outcome.text = "the server's certificate is not trusted";
      break;
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      outcome.end = HttpEnd::KeyChanged;
      outcome.text = "the server's certificate has changed: its key is not the one trusted, and "
                     "nothing was sent";
      break;
    default:
      outcome.end = HttpEnd::Failed;
      outcome.text = detail;
      break;
    }
    return outcome;
  }

  // Each certificate's lines are split at their first colon, so "Subject:CN=box" gives ("Subject",
  // "CN=box") and colons later in the value stay in it; a line with no colon is dropped.
  static std::vector<std::vector<std::pair<std::string, std::string>>> certificatesOf(CURL* easy) {
    std::vector<std::vector<std::pair<std::string, std::string>>> chain;
    curl_certinfo* info = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_CERTINFO, &info) != CURLE_OK || !info) return chain;
    for (int i = 0; i < info->num_of_certs; ++i) {
      std::vector<std::pair<std::string, std::string>> fields;
      for (curl_slist* item = info->certinfo[i]; item; item = item->next) {
        const std::string_view line(item->data);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        fields.emplace_back(std::string(line.substr(0, colon)),
                            std::string(line.substr(colon + 1)));
      }
      chain.push_back(std::move(fields));
    }
    return chain;
  }

  // Takes the transfer off the engine and gives its end report, last.
  void end(Id id, const HttpOutcome& outcome) {
    const auto found = transfers.find(id);
    if (found == transfers.end()) return;
    // The transfer leaves the map before onEnd runs, so onEnd may start or cancel freely and a
    // cancel of this id finds nothing; the local unique_ptr keeps the callbacks alive while onEnd
    // runs.
    std::unique_ptr<Transfer> transfer = std::move(found->second);
    transfers.erase(found);
    release(*transfer);
    if (transfer->callbacks.onEnd) transfer->callbacks.onEnd(outcome);
  }

  void runTimers() {
    const auto now = Clock::now();
    // Due ids are gathered first because a task may add or cancel timers while the map is being
    // walked; a timer a task adds is never in this list, so it waits at least one turn.
    std::vector<Id> due;
    for (const auto& [id, timer] : timers)
      if (timer.due <= now) due.push_back(id);
    for (const Id id : due) {
      const auto found = timers.find(id);
      if (found == timers.end()) continue; // cancelled by an earlier one
      // Moved out and erased before it runs, so the task may cancel its own id without effect.
      std::function<void()> task = std::move(found->second.task);
      timers.erase(found);
      task();
    }
  }

  // When both limits have passed, Deadline is reported. Example: deadline 60000 ms, stall 10000
  // ms, started 61 s ago, last data 12 s ago gives Deadline. Limits are only checked once per
  // turn, so an end can come about kCheckMs late.
  void checkTimes() {
    const auto now = Clock::now();
    std::vector<std::pair<Id, HttpEnd>> over;
    for (const auto& [id, transfer] : transfers) {
      if (!transfer->easy || transfer->silenced) continue;
      const HttpRequest& r = transfer->request;
      const auto since = [&](Clock::time_point t) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(now - t).count();
      };
      if (r.deadlineMs > 0 && since(transfer->started) >= r.deadlineMs) {
        over.emplace_back(id, HttpEnd::Deadline);
      } else if (r.stallTimeoutMs > 0 && since(transfer->lastData) >= r.stallTimeoutMs) {
        over.emplace_back(id, HttpEnd::Stalled);
      }
    }
    for (const auto& [id, kind] : over) {
      HttpOutcome outcome;
      outcome.end = kind;
      const auto found = transfers.find(id);
      // An earlier onEnd may have cancelled this one.
      if (found == transfers.end()) continue;
      outcome.answered = found->second->reader.complete();
      outcome.text = "time-out";
      end(id, outcome);
    }
  }
};

HttpEngine::HttpEngine() : m_loop(std::make_unique<Loop>()) {}

HttpEngine::~HttpEngine() = default;

void HttpEngine::post(std::function<void()> task) {
  m_loop->post(std::move(task));
}

void HttpEngine::run(const std::function<void()>& task) {
  // Waiting here would block the very loop that has to run the task, so it runs at once.
  if (onEngineThread()) {
    task();
    return;
  }
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  // The task captures the caller's locals by reference; the caller waits on finished, so they
  // outlive it.
  m_loop->post([&] {
    task();
    std::lock_guard lock(mutex);
    finished = true;
    done.notify_one();
  });
  std::unique_lock lock(mutex);
  done.wait(lock, [&] { return finished; });
}

bool HttpEngine::onEngineThread() const {
  return std::this_thread::get_id() == m_loop->threadId;
}

HttpEngine::Id HttpEngine::start(HttpRequest request, HttpCallbacks callbacks) {
  return m_loop->start(std::move(request), std::move(callbacks));
}

void HttpEngine::cancel(Id id) {
  m_loop->cancel(id);
}

HttpEngine::Id HttpEngine::after(int ms, std::function<void()> task) {
  const Id id = m_loop->nextId++;
  // A negative delay counts as 0 and runs on the next turn; timers is not guarded by the mutex, so
  // this is for the engine's thread only.
  m_loop->timers.emplace(
      id, Loop::Timer{Clock::now() + std::chrono::milliseconds(std::max(0, ms)), std::move(task)});
  return id;
}

void HttpEngine::cancelTimer(Id id) {
  // An unknown id, or one whose timer has already run, erases nothing.
  m_loop->timers.erase(id);
}

} // namespace sdcb
