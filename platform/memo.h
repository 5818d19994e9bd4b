#pragma once
// A read-only text area that holds a captured page: the raw page buffer is the page's lines
// without its first one, kept once as the bytes that came (no copy per line). The visible
// document is filled only when the memo is shown, so a hidden memo with a large page costs
// nothing to fill.
#include <QByteArray>
#include <QPlainTextEdit>

#include <string_view>

namespace sdcb {

class Memo : public QPlainTextEdit {
  Q_OBJECT
public:
  explicit Memo(QWidget* parent = nullptr);

  // Keeps page as the raw page buffer; its bytes are shown as Latin-1, as plain text.
  void setPage(QByteArray page);
  // The whole page as captured. A copy shares the bytes and keeps them alive, so that a parse
  // may read them on another thread while a newer page replaces this one.
  QByteArray page() const { return m_page; }
  // The page without its first line; walk it with PageLineReader. Valid until the next setPage
  // or clearPage.
  std::string_view pageBody() const { return m_body; }
  bool hasLines() const { return !m_body.empty(); }
  void clearPage();
  // Shows text instead of the page, as plain text; the page is kept as it is. The text stays
  // until the memo is hidden: a page captured meanwhile is stored but not shown.
  void showText(const QString& text);
  // Shows the body of a server's page (without its first line) instead of the stored page, as
  // showText does, in the form every page is shown in (see shownText).
  void showServerText(std::string_view body) { showText(shownText(body)); }

  // How much of a page the memo shows: a text box takes seconds and gigabytes to lay out a page
  // of many megabytes, while the user reads a few screens of it.
  static constexpr std::size_t kMaxShownBytes = 4 * 1024 * 1024;
  // A page body as the memo shows it: lines cut as the listing cuts them, UTF-8 where valid and
  // else Latin-1, invisible characters written out, at most kMaxShownBytes of the page and a
  // last line that says how much is not shown.
  static QString shownText(std::string_view body);

protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

private:
  void fillDocument();

  QByteArray m_page;
  std::string_view m_body; // a view into m_page
  bool m_documentStale = false;
  bool m_showsText = false;
};

} // namespace sdcb
