#include "platform/memo.h"

#include "core/listing/page_lines.h"
#include "platform/visible_text.h"

#include <QHideEvent>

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
  if (m_showsText) return; // the shown text stays until the memo is hidden
  if (isVisible())
    fillDocument();
  else if (!document()->isEmpty())
    clear(); // never show an earlier page once the memo appears
}

void Memo::clearPage() {
  m_page = QByteArray();
  m_body = {};
  m_documentStale = false;
  if (!m_showsText) clear();
}

void Memo::showText(const QString& text) {
  m_documentStale = false;
  m_showsText = true;
  setPlainText(text);
}

void Memo::showEvent(QShowEvent* event) {
  if (m_documentStale && !m_showsText) fillDocument();
  QPlainTextEdit::showEvent(event);
}

void Memo::hideEvent(QHideEvent* event) {
  QPlainTextEdit::hideEvent(event);
  // Only a hide of the memo itself ends the text, not a minimised or hidden window.
  if (!m_showsText || !isHidden()) return;
  // The next time the memo appears it shows the stored page.
  m_showsText = false;
  m_documentStale = !m_body.empty();
  clear();
}

void Memo::fillDocument() {
  m_documentStale = false;
  setPlainText(shownText(m_body));
}

QString Memo::shownText(std::string_view body) {
  const ShownLines shown = shownLines(body, kMaxShownBytes);
  QString text =
      visibleQText(QByteArrayView(shown.text.data(), qsizetype(shown.text.size())), true);
  if (shown.omitted > 0)
    text += QStringLiteral("\n[%1 more bytes of the page are not shown]").arg(shown.omitted);
  return text;
}

} // namespace sdcb
