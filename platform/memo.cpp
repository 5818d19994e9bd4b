#include "platform/memo.h"

#include "listing/page_lines.h"

#include <utility>

namespace sdcb {

Memo::Memo(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  // A long page (the system information, say) must be readable to its end.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(1);
}

void Memo::setPage(QByteArray page) {
  m_page = std::move(page);
  m_body = sdcb::pageBody(std::string_view(m_page.constData(), std::size_t(m_page.size())));
  m_documentStale = true;
  if (isVisible())
    fillDocument();
  else if (!document()->isEmpty())
    clear(); // never show an earlier page once the memo appears
}

void Memo::clearPage() {
  m_page = QByteArray();
  m_body = {};
  m_documentStale = false;
  clear();
}

void Memo::showText(const QString& text) {
  m_documentStale = false;
  setPlainText(text);
}

void Memo::showEvent(QShowEvent* event) {
  if (m_documentStale) fillDocument();
  QPlainTextEdit::showEvent(event);
}

void Memo::fillDocument() {
  m_documentStale = false;
  QString text;
  text.reserve(qsizetype(m_body.size()));
  PageLineReader reader(m_body);
  bool first = true;
  for (std::string_view line; reader.next(line); first = false) {
    if (!first) text += QLatin1Char('\n');
    text += QLatin1String(line.data(), static_cast<qsizetype>(line.size()));
  }
  setPlainText(text);
}

} // namespace sdcb
