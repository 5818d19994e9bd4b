#pragma once
// The page fetcher: fetches one page at a time and reports its progress, then hands back the
// page's source as the server sent it. No widget, so that it runs without a display too; the
// window's hidden browser (platform/web_browser) is a thin widget over it.
#include "core/listing/listing_parser.h"
#include "net/http_engine.h"
#include "net/stall_timeout.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace sdcb {

// How a listing page is to be parsed while it arrives.
struct ListingRequest {
  ListingMode mode = ListingMode::Avi;
  std::array<bool, 4> cameras{};
  bool storageRule = true;
  std::string label;

  bool operator==(const ListingRequest&) const = default;
};

// A page's listing, parsed as the page arrived, and what it was parsed for.
struct StreamedListing {
  ListingRequest request;
  ListingResult result;
};

class PageFetcher : public QObject {
  Q_OBJECT
public:
  // The progress scale: reports run below this during a load and end with (kProgressMax,
  // kProgressMax) once the page is complete or has failed.
  static constexpr int kProgressMax = 1000;
  static constexpr qint64 kDefaultMaxPageBytes = 64 * 1024 * 1024;
  static constexpr int kDefaultDeadlineMs = 10 * 60'000;

  explicit PageFetcher(HttpEngine* engine, QObject* parent = nullptr);
  // An unfinished fetch is abandoned without further reports.
  ~PageFetcher() override;

  // The user name and password sent as HTTP Basic authorization, as they are typed: they never
  // travel inside an address, so that a password may hold "@", ":" or "/".
  struct Login {
    QString user;
    QString password;
  };

  // Sends one GET to url, with the login when there is one. The login goes to the scheme, host
  // and port of url and nowhere else: no redirect is followed (a 3xx reply fails, naming where it
  // pointed), and a 401 challenge is never answered. Only http and https are fetched, and no
  // address with a login of its own in it. Each fetch goes on a connection of its own that is
  // closed after it, so that nothing sends the request twice (a server command reaches the
  // server at most once). A fetch still running is abandoned: it reports nothing more.
  void fetch(const QString& url, const std::optional<Login>& login = std::nullopt);

  // Valid after the completion report: the reply body (for a refused HTTP status, the server's
  // error page; empty when the fetch failed without a complete reply).
  const QByteArray& documentSource() const { return m_source; }
  // Hands the page over without copying it; documentSource() is empty afterwards.
  QByteArray takeDocumentSource() { return std::exchange(m_source, QByteArray()); }
  bool failed() const { return m_failed; }
  // How the latest fetch ended, as the engine saw it (Complete for an HTTP error status).
  HttpEnd end() const { return m_end; }
  // Why the fetch failed: the HTTP status with its reason ("401 Unauthorized"), a redirect, a
  // time-out, a page too large, or the network's own words (refused, host not found, closed
  // early). Plain text that may quote the server; never the login.
  QString errorText() const { return m_errorText; }
  // errorText for the user: a refused login says to check the user name and password.
  QString failureText() const;
  // Counts the calls of fetch (1 for the first).
  int navigationId() const { return m_navigationId; }
  // The address of the latest fetch.
  QString lastAddress() const { return m_lastAddress; }
  // Scheme, host and port of the latest fetch: what error texts may name of it.
  QString lastOrigin() const;
  bool isLoading() const;

  // A page larger than this fails instead of filling memory.
  void setMaxPageBytes(qint64 bytes) { m_maxPageBytes = bytes; }
  qint64 maxPageBytes() const { return m_maxPageBytes; }
  // A fetch that receives nothing for this long fails as a time-out; 0 or less: never.
  void setStallTimeoutMs(int ms) { m_stallTimeoutMs = ms; }
  int stallTimeoutMs() const { return m_stallTimeoutMs; }
  // A fetch that has not completed this long after fetch fails, however slowly data still
  // trickles in; 0 or less: never.
  void setDeadlineMs(int ms) { m_deadlineMs = ms; }
  int deadlineMs() const { return m_deadlineMs; }
  // "sha256//...": an https server is accepted with a certificate of this key and no other;
  // empty: the system's trust decides.
  void setPinnedKey(const QString& pin) { m_pinnedKey = pin; }
  QString pinnedKey() const { return m_pinnedKey; }
  // The pages of the next fetches are also parsed as listings while they arrive (the page
  // without its first line, as parseListing reads it), so that the parse hides under the
  // transfer; nullopt: not.
  void setListing(std::optional<ListingRequest> request) { m_listing = std::move(request); }
  // After the completion report of a fetch that brought a whole page with a 2xx status: its
  // listing, once.
  std::optional<StreamedListing> takeListing() { return std::exchange(m_streamed, std::nullopt); }

signals:
  void progressChanged(int progress, int progressMax);

private:
  struct Fetch;

  void abandon();
  // On this thread, from the engine: the latest fetch has ended.
  void onEnded(int navigationId, const QString& error, HttpEnd end);
  // Sets the outcome (an empty error: success) and sends the completion report.
  void finish(const QString& error);

  HttpEngine* m_engine;
  std::shared_ptr<Fetch> m_fetch;
  QByteArray m_source;
  bool m_failed = false;
  HttpEnd m_end = HttpEnd::Complete;
  QString m_errorText;
  int m_navigationId = 0;
  QString m_lastAddress;
  qint64 m_maxPageBytes = kDefaultMaxPageBytes;
  int m_stallTimeoutMs = kDefaultStallTimeoutMs;
  int m_deadlineMs = kDefaultDeadlineMs;
  QString m_pinnedKey;
  std::optional<ListingRequest> m_listing;
  std::optional<StreamedListing> m_streamed;
};

} // namespace sdcb
