#include "platform/memo.h"

#include "listing/page_lines.h"

#include <utility>

namespace sdcb {

Memo::Memo(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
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
