#pragma once
// A read-only text area that holds the lines of a captured page. The lines are kept as
// bytes; the visible document is filled only when the memo is shown, so a hidden memo with
// a large page costs nothing to fill.
#include <QPlainTextEdit>
#include <string>
#include <vector>

namespace sdcb {

class Memo : public QPlainTextEdit {
  Q_OBJECT
public:
  explicit Memo(QWidget* parent = nullptr);

  // The bytes of each line are shown as Latin-1.
  void setLines(std::vector<std::string> lines);
  const std::vector<std::string>& lines() const { return m_lines; }
  void clearLines();

protected:
  void showEvent(QShowEvent* event) override;

private:
  void fillDocument();

  std::vector<std::string> m_lines;
  bool m_documentStale = false;
};

} // namespace sdcb
