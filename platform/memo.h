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
  // The page without its first line; walk it with PageLineReader.
  std::string_view pageBody() const { return m_body; }
  bool hasLines() const { return !m_body.empty(); }
  void clearPage();
  // Shows text instead of the page, as plain text; the page is kept as it is.
  void showText(const QString& text);

protected:
  void showEvent(QShowEvent* event) override;

private:
  void fillDocument();

  QByteArray m_page;
  std::string_view m_body; // a view into m_page
  bool m_documentStale = false;
};

} // namespace sdcb
