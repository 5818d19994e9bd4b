/*
 * Gives the window a browser-shaped widget whose calls all go to the one PageFetcher it owns. The
 * fetcher's progress reaches listeners through ProgressChange, which the constructor connects
 * directly to the fetcher's signal. State such as limits, the pinned key and the listing request
 * is kept only by the fetcher; the widget stores nothing else.
 */
#pragma once
// The hidden embedded browser of the window: a blank widget over the page fetcher, which does
// all the work (net/page_fetcher). Its API is the fetcher's, forwarded.
#include "net/page_fetcher.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

namespace sdcb {

class WebBrowser : public QWidget {
  Q_OBJECT
public:
  // The fetcher's constants, repeated so that callers holding only the widget see the same values.
  static constexpr int kProgressMax = PageFetcher::kProgressMax;
  static constexpr qint64 kDefaultMaxPageBytes = PageFetcher::kDefaultMaxPageBytes;
  static constexpr int kDefaultDeadlineMs = PageFetcher::kDefaultDeadlineMs;

  explicit WebBrowser(HttpEngine* network, QWidget* parent = nullptr);

  // See PageFetcher for what each of these does.
  using Login = PageFetcher::Login;
  // Without a login, std::nullopt is passed on to the fetcher unchanged.
  void Navigate(const QString& url, const std::optional<Login>& login = std::nullopt) {
    m_fetcher.fetch(url, login);
  }
  const QByteArray& documentSource() const { return m_fetcher.documentSource(); }
  // Unlike documentSource, which hands out a reference to the fetcher's buffer, this returns the
  // moved-out contents by value.
  QByteArray takeDocumentSource() { return m_fetcher.takeDocumentSource(); }
  bool failed() const { return m_fetcher.failed(); }
  HttpEnd end() const { return m_fetcher.end(); }
  void setPinnedKey(const QString& pin) { m_fetcher.setPinnedKey(pin); }
  // The request is moved into the fetcher; nothing of it stays in the widget.
  void setListing(std::optional<ListingRequest> request) {
    m_fetcher.setListing(std::move(request));
  }
  std::optional<StreamedListing> takeListing() { return m_fetcher.takeListing(); }
  QString errorText() const { return m_fetcher.errorText(); }
  QString failureText() const { return m_fetcher.failureText(); }
  int navigationId() const { return m_fetcher.navigationId(); }
  QString lastAddress() const { return m_fetcher.lastAddress(); }
  QString lastOrigin() const { return m_fetcher.lastOrigin(); }
  bool isLoading() const { return m_fetcher.isLoading(); }
  void setMaxPageBytes(qint64 bytes) { m_fetcher.setMaxPageBytes(bytes); }
  qint64 maxPageBytes() const { return m_fetcher.maxPageBytes(); }
  void setStallTimeoutMs(int ms) { m_fetcher.setStallTimeoutMs(ms); }
  int stallTimeoutMs() const { return m_fetcher.stallTimeoutMs(); }
  void setDeadlineMs(int ms) { m_fetcher.setDeadlineMs(ms); }
  int deadlineMs() const { return m_fetcher.deadlineMs(); }

signals:
  // Connected signal to signal, so each value arrives in the same order the fetcher sends it: the
  // progress first, then its maximum.
  void ProgressChange(int Progress, int ProgressMax);

private:
  // A value member: it is destroyed with the widget, and the connection made in the constructor
  // ends with it.
  PageFetcher m_fetcher;
};

} // namespace sdcb
