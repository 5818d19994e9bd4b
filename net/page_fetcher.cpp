#include "net/page_fetcher.h"

#include "core/server/request_url.h"
#include "net/listing_stream.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <atomic>

namespace sdcb {
namespace {

constexpr qint64 kMiB = 1024 * 1024;
// With no length announced, progress creeps toward the end: half-way after this many bytes.
constexpr qint64 kUnknownLengthHalfWay = 64 * 1024;
// Progress reaches the window at most this often.
constexpr qint64 kReportMs = 16;

QString sizeText(qint64 bytes) {
  return bytes % kMiB == 0 ? QStringLiteral("%1 MiB").arg(bytes / kMiB)
                           : QStringLiteral("%1 bytes").arg(bytes);
}

QString durationText(int ms) {
  return ms % 1000 == 0 ? QStringLiteral("%1 s").arg(ms / 1000) : QStringLiteral("%1 ms").arg(ms);
}

// Scheme, host and port: what a text may name of an address. Never the login, path or query.
QString originOf(const QUrl& url) {
  return url
      .adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
      .toString();
}

bool isWebScheme(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// Below kProgressMax while loading; equal values are kept for the completion report.
int loadingProgress(qint64 received, qint64 total) {
  const int last = PageFetcher::kProgressMax - 1;
  if (received <= 0) return 0;
  if (total > 0) return static_cast<int>(std::min<qint64>(last, received * last / total));
  return static_cast<int>(last * received / (received + kUnknownLengthHalfWay));
}

} // namespace

// What the engine's thread and this one share of one fetch.
struct PageFetcher::Fetch {
  std::atomic<bool> abandoned{false};
  // On the engine's thread:
  HttpEngine::Id transfer = 0;
  QByteArray page;
  HttpHead head;
  qint64 received = 0;
  int lastProgress = -1;
  QElapsedTimer sinceReport;
  // The listing parsed while the page arrives, when one was asked for. Declared after the
  // page, so that it stops reading the page before the page goes.
  std::optional<ListingRequest> request;
  std::unique_ptr<ListingStream> stream;
};

PageFetcher::PageFetcher(HttpEngine* engine, QObject* parent) : QObject(parent), m_engine(engine) {}

PageFetcher::~PageFetcher() {
  abandon();
  // Once this has run, no callback of the fetch runs any more; what it posted here already goes
  // with this object.
  if (m_engine) m_engine->run([] {});
}

bool PageFetcher::isLoading() const {
  return m_fetch != nullptr;
}

QString PageFetcher::failureText() const {
  return QString::fromStdString(withLoginHint(m_errorText.toStdString()));
}

QString PageFetcher::lastOrigin() const {
  return originOf(QUrl(m_lastAddress));
}

void PageFetcher::fetch(const QString& url, const std::optional<Login>& login) {
  abandon();
  ++m_navigationId;
  m_source.clear();
  m_failed = false;
  m_end = HttpEnd::Complete;
  m_errorText.clear();

  const QUrl target(url);
  // Whatever its scheme, an address is never kept or shown with a login in it.
  m_lastAddress = target.isValid() ? target.adjusted(QUrl::RemoveUserInfo).toString() : QString();
  QString refusal;
  if (!target.isValid() || !isWebScheme(target) || target.host().isEmpty())
    refusal = QStringLiteral("not a web address (http:// or https://)");
  else if (!target.userInfo().isEmpty() || url.contains(QLatin1Char('@')))
    // A login inside the address may name another host than the one it seems to.
    refusal = QStringLiteral("the address holds a login; it goes beside the address");
  else if (!m_engine)
    refusal = QStringLiteral("no network access");
  if (!refusal.isEmpty()) {
    // Report asynchronously, as a fetch would; nothing was sent.
    QTimer::singleShot(0, this, [this, id = m_navigationId, refusal] {
      if (id == m_navigationId) finish(refusal);
    });
    return;
  }

  HttpRequest request;
  request.url = target.toEncoded().toStdString();
  if (login) {
    request.sendLogin = true;
    request.user = login->user.toStdString();
    request.password = login->password.toStdString();
  }
  request.freshConnection = true;
  request.stallTimeoutMs = std::max(0, m_stallTimeoutMs);
  request.deadlineMs = std::max(0, m_deadlineMs);
  request.pinnedKey = m_pinnedKey.toStdString();

  auto fetch = std::make_shared<Fetch>();
  fetch->request = m_listing;
  m_fetch = fetch;
  m_streamed.reset();
  const int id = m_navigationId;
  const qint64 cap = m_maxPageBytes;
  const int stallMs = m_stallTimeoutMs;
  const int deadlineMs = m_deadlineMs;
  HttpEngine* engine = m_engine;
  const QUrl address = target;
  // On the engine's thread from here on; the end comes back here through onEnded.
  const auto post = [this, id, fetch](QString error, HttpEnd end, QByteArray page,
                                      std::optional<ListingResult> parsed = std::nullopt) {
    if (fetch->abandoned.load()) return;
    std::optional<StreamedListing> listing;
    if (error.isEmpty() && parsed) listing = StreamedListing{*fetch->request, std::move(*parsed)};
    QMetaObject::invokeMethod(
        this,
        [this, id, error, end, page = std::move(page), listing = std::move(listing)]() mutable {
          if (id != m_navigationId || !m_fetch) return;
          m_source = std::move(page);
          m_streamed = std::move(listing);
          onEnded(id, error, end);
        },
        Qt::QueuedConnection);
  };
  const auto tooLarge = [post, cap, fetch] {
    if (fetch->stream) fetch->stream->stop();
    post(QStringLiteral("page too large: more than %1").arg(sizeText(cap)), HttpEnd::Complete, {});
  };
  const auto progress = [this, id, fetch](bool force) {
    const qint64 total = fetch->head.contentLength;
    const int value = loadingProgress(fetch->received, total);
    if (value == fetch->lastProgress) return;
    // The first data is told at once, so that even a page that comes in one go shows that it
    // began; after that, at most one report in each kReportMs.
    if (!force && fetch->lastProgress > 0 && fetch->sinceReport.isValid() &&
        fetch->sinceReport.elapsed() < kReportMs)
      return;
    fetch->lastProgress = value;
    fetch->sinceReport.start();
    if (fetch->abandoned.load()) return;
    QMetaObject::invokeMethod(
        this,
        [this, id, value] {
          if (id == m_navigationId && m_fetch) emit progressChanged(value, kProgressMax);
        },
        Qt::QueuedConnection);
  };
  HttpCallbacks callbacks;
  callbacks.onHead = [fetch, cap, tooLarge, progress](const HttpHead& head) {
    fetch->head = head;
    const bool redirect = head.status >= 300 && head.status < 400;
    if (!redirect && head.contentLength >= 0) {
      if (cap > 0 && head.contentLength > cap) {
        tooLarge();
        return false;
      }
      // One buffer of the announced size instead of repeated growth for a large listing.
      fetch->page.reserve(qsizetype(head.contentLength));
    }
    if (fetch->request && head.status >= 200 && head.status < 300) {
      // With its length announced, the page's buffer never moves: the parse can read it from a
      // thread of its own while the rest arrives.
      const ListingRequest& asked = *fetch->request;
      fetch->stream = std::make_unique<ListingStream>(
          asked.mode, asked.cameras, asked.storageRule, asked.label,
          std::size_t(std::max<qint64>(0, head.contentLength)), head.contentLength >= 0);
    }
    progress(true);
    return true;
  };
  callbacks.onBody = [fetch, cap, tooLarge, progress](const char* data, std::size_t size) {
    if (cap > 0 && fetch->page.size() + qint64(size) > cap) {
      tooLarge();
      return false;
    }
    fetch->page.append(data, qsizetype(size));
    fetch->received += qint64(size);
    if (fetch->stream)
      fetch->stream->grow(fetch->page.constData(), std::size_t(fetch->page.size()));
    progress(false);
    return true;
  };
  callbacks.onEnd = [fetch, post, address, stallMs, deadlineMs](const HttpOutcome& outcome) {
    const HttpHead& head = fetch->head;
    QString error;
    const bool whole = outcome.end == HttpEnd::Complete && head.status >= 200 && head.status < 300;
    std::optional<ListingResult> parsed;
    if (fetch->stream) {
      if (whole) {
        parsed = fetch->stream->finish(fetch->page.constData(), std::size_t(fetch->page.size()));
      } else {
        fetch->stream->stop();
      }
    }
    QByteArray page = std::move(fetch->page);
    switch (outcome.end) {
    case HttpEnd::Complete:
      if (head.status >= 300 && head.status < 400) {
        // Not followed: the login would go along. Name only where it pointed.
        const QString location = QString::fromStdString(std::string(head.field("location")));
        error = location.isEmpty()
                    ? QStringLiteral("the server answered %1, a redirect without a target")
                          .arg(head.status)
                    : QStringLiteral("the server redirected to %1, and redirects are not followed")
                          .arg(originOf(address.resolved(QUrl(location))));
        page.clear();
      } else if (head.status >= 400) {
        // The server's error page stays the document, as a browser would show it.
        const QString reason = QString::fromStdString(head.reason);
        error = reason.isEmpty() ? QString::number(head.status)
                                 : QStringLiteral("%1 %2").arg(head.status).arg(reason);
      }
      break;
    case HttpEnd::Cut:
      // A partial listing must never pass for a whole one.
      error = outcome.answered ? QStringLiteral("the page was cut off")
                               : QString::fromStdString(outcome.text);
      page.clear();
      break;
    case HttpEnd::Stalled:
      error = QStringLiteral("time-out: no data for %1").arg(durationText(stallMs));
      page.clear();
      break;
    case HttpEnd::Deadline:
      error =
          QStringLiteral("time-out: the page took longer than %1")
              .arg(deadlineMs % 60'000 == 0 ? QStringLiteral("%1 minutes").arg(deadlineMs / 60'000)
                                            : durationText(deadlineMs));
      page.clear();
      break;
    default:
      error = QString::fromStdString(outcome.text);
      page.clear();
      break;
    }
    post(error, outcome.end, std::move(page), std::move(parsed));
  };
  engine->post([engine, fetch, request = std::move(request), callbacks = std::move(callbacks)] {
    if (fetch->abandoned.load()) return;
    fetch->transfer = engine->start(request, callbacks);
  });
}

void PageFetcher::abandon() {
  if (!m_fetch) return;
  std::shared_ptr<Fetch> fetch = std::exchange(m_fetch, nullptr);
  fetch->abandoned.store(true);
  HttpEngine* engine = m_engine;
  engine->post([engine, fetch] {
    if (fetch->transfer) engine->cancel(fetch->transfer);
  });
}

void PageFetcher::onEnded(int navigationId, const QString& error, HttpEnd end) {
  if (navigationId != m_navigationId) return;
  m_fetch.reset();
  m_end = end;
  finish(error);
}

void PageFetcher::finish(const QString& error) {
  m_failed = !error.isEmpty();
  m_errorText = error;
  emit progressChanged(kProgressMax, kProgressMax);
}

} // namespace sdcb
