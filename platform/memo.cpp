#include "platform/memo.h"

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

void Memo::setLines(std::vector<std::string> lines) {
  m_lines = std::move(lines);
  m_documentStale = true;
  if (isVisible())
    fillDocument();
  else if (!document()->isEmpty())
    clear(); // never show an earlier page once the memo appears
}

void Memo::clearLines() {
  m_lines.clear();
  m_documentStale = false;
  clear();
}

void Memo::showEvent(QShowEvent* event) {
  if (m_documentStale) fillDocument();
  QPlainTextEdit::showEvent(event);
}

void Memo::fillDocument() {
  m_documentStale = false;
  qsizetype size = 0;
  for (const std::string& line : m_lines)
    size += static_cast<qsizetype>(line.size()) + 1;
  QString text;
  text.reserve(size);
  for (std::size_t i = 0; i < m_lines.size(); ++i) {
    if (i > 0) text += QLatin1Char('\n');
    text += QLatin1String(m_lines[i].data(), static_cast<qsizetype>(m_lines[i].size()));
  }
  setPlainText(text);
}

} // namespace sdcb
