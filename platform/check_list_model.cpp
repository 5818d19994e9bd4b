/*
 * Keeps the list's items as per-row vectors (text, tick, HTML flag), with optional marks and
 * failure reasons beside them, and serves them to views through the roles in data(). Items come in
 * one row at a time with insert notifications, or all at once with a reset. Ticks change through
 * setChecked for one row or updateTicks for many, and either emits dataChanged only when a tick
 * really changed. Marks live in their own vector, which may be shorter than the items; clear and
 * setItems drop marks and reasons together with the items.
 */
#include "platform/check_list_model.h"

#include "core/transfer/name_encoding.h"

#include <QTextDocumentFragment>
#include <algorithm>

namespace sdcb {

CheckListModel::CheckListModel(QObject* parent) : QAbstractListModel(parent) {}

bool CheckListModel::isHtml(int row) const {
  // Out-of-range rows count as plain text rather than reading past the vector.
  return row >= 0 && row < count() && m_html[static_cast<size_t>(row)] != 0;
}

bool CheckListModel::checked(int row) const {
  return row >= 0 && row < count() && m_ticks[static_cast<size_t>(row)] != 0;
}

void CheckListModel::clear() {
  // A reset rather than a row removal, so views drop every row in one step.
  beginResetModel();
  m_texts.clear();
  m_ticks.clear();
  m_html.clear();
  m_marks.clear();
  m_reasons.clear();
  endResetModel();
}

void CheckListModel::addItem(std::string_view text) {
  const int row = count();
  beginInsertRows(QModelIndex(), row, row);
  // Marks are not extended here; mark() reads rows past the end of m_marks as None.
  m_texts.push_back(text);
  m_ticks.push_back(0);
  m_html.push_back(0);
  endInsertRows();
}

void CheckListModel::addHtmlItem(const QString& html) {
  const int row = count();
  beginInsertRows(QModelIndex(), row, row);
  // Our markup shares the TextList with server texts as UTF-8 bytes; only m_html tells them apart
  // when shown.
  m_texts.push_back(html.toUtf8().toStdString());
  m_ticks.push_back(0);
  m_html.push_back(1);
  endInsertRows();
}

void CheckListModel::setItems(TextList texts) {
  beginResetModel();
  m_texts = std::move(texts);
  // Ticks and HTML flags are sized to the texts, so every row index is valid in all three vectors.
  m_ticks.assign(m_texts.size(), 0);
  m_html.assign(m_texts.size(), 0);
  m_marks.clear();
  m_reasons.clear();
  endResetModel();
}

bool CheckListModel::setChecked(int row, bool on) {
  if (row < 0 || row >= count()) return false;
  char& tick = m_ticks[static_cast<size_t>(row)];
  // The stored tick is compared as a bool, so a call with the state already held emits nothing and
  // returns false.
  if ((tick != 0) == on) return false;
  tick = on ? 1 : 0;
  const QModelIndex changed = index(row);
  emit dataChanged(changed, changed, {Qt::CheckStateRole});
  return true;
}

void CheckListModel::updateTicks(const std::function<void(std::vector<char>&)>& change) {
  if (!change) return;
  // Works on a copy so the old ticks remain to compare against; the model changes only after
  // change has returned.
  std::vector<char> next = m_ticks;
  change(next);
  // A change that resized the vector would leave items without a tick.
  next.resize(m_ticks.size(), 0);
  int first = -1;
  int last = -1;
  for (size_t i = 0; i < next.size(); ++i) {
    // Normalised to 0 or 1, so a 5 written by change counts as ticked and equals a stored 1
    // instead of showing as a change.
    next[i] = next[i] != 0 ? 1 : 0;
    // If rows 2 and 7 change, first is 2 and last is 7, and one dataChanged covers rows 2 to 7,
    // including the unchanged rows between.
    if (next[i] != m_ticks[i]) {
      if (first < 0) first = static_cast<int>(i);
      last = static_cast<int>(i);
    }
  }
  // Nothing changed: the old vector stays and no signal goes out.
  if (first < 0) return;
  m_ticks = std::move(next);
  emit dataChanged(index(first), index(last), {Qt::CheckStateRole});
}

int CheckListModel::rowCount(const QModelIndex& parent) const {
  // A flat list: only the invisible root has rows.
  return parent.isValid() ? 0 : count();
}

QString CheckListModel::displayText(int row) const {
  const std::string_view text = m_texts[static_cast<size_t>(row)];
  // HTML items are shown as their plain text, so the display and accessible texts carry no tags.
  if (isHtml(row))
    return QTextDocumentFragment::fromHtml(
               QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())))
        .toPlainText();
  // Server bytes go through visibleText, never through the HTML path.
  const std::string shown = visibleText(text);
  return QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
}

QVariant CheckListModel::data(const QModelIndex& index, int role) const {
  // Rejects invalid indexes and any index with a parent before a vector is read.
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
    return {};
  const int row = index.row();
  switch (role) {
  case Qt::DisplayRole:
  case Qt::AccessibleTextRole:
    return displayText(row);
  case Qt::CheckStateRole:
    return static_cast<int>(checked(row) ? Qt::Checked : Qt::Unchecked);
  case MarkRole:
    return static_cast<int>(mark(row));
  case Qt::ToolTipRole:
  case Qt::AccessibleDescriptionRole: {
    const QString text = markText(row);
    // An empty text becomes an invalid QVariant, so an unmarked item has no tooltip.
    return text.isEmpty() ? QVariant() : QVariant(text);
  }
  case HtmlRole:
    if (isHtml(row)) {
      const std::string_view html = m_texts[static_cast<size_t>(row)];
      return QString::fromUtf8(html.data(), static_cast<qsizetype>(html.size()));
    }
    return {};
  default:
    return {};
  }
}

void CheckListModel::setMarks(std::vector<ItemMark> marks,
                              std::unordered_map<int, QString> reasons) {
  // Padded or cut to the item count: a short vector leaves the rest None, and extra marks are
  // dropped.
  marks.resize(m_texts.size(), ItemMark::None);
  m_marks = std::move(marks);
  m_reasons = std::move(reasons);
  // With no items, index(0) would be invalid, so no signal is sent.
  if (!m_texts.empty())
    emit dataChanged(index(0), index(count() - 1),
                     {MarkRole, Qt::ToolTipRole, Qt::AccessibleDescriptionRole});
}

ItemMark CheckListModel::mark(int row) const {
  return row >= 0 && static_cast<std::size_t>(row) < m_marks.size()
             ? m_marks[static_cast<std::size_t>(row)]
             : ItemMark::None;
}

QString CheckListModel::markText(int row) const {
  switch (mark(row)) {
  case ItemMark::New:
    return tr("New: not in the download folder yet");
  case ItemMark::Here:
    return tr("Already in the download folder");
  case ItemMark::Failed: {
    // Reasons are keyed by row; a failed row without one gets the text with no reason part.
    const auto reason = m_reasons.find(row);
    return reason == m_reasons.end() ? tr("Failed the last time")
                                     : tr("Failed the last time: %1").arg(reason->second);
  }
  case ItemMark::None:
    break;
  }
  return {};
}

Qt::ItemFlags CheckListModel::flags(const QModelIndex& index) const {
  // Every valid item, HTML or plain, is enabled, selectable and checkable alike.
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable |
         Qt::ItemNeverHasChildren;
}

} // namespace sdcb
