#pragma once
// A panel with a choice of border: none, lowered inside a raised edge, or an etched group line.
#include <QFrame>

namespace sdcb {

class GroupPanel : public QFrame {
  Q_OBJECT
public:
  enum class Bevel { None, Lowered, Group };

  explicit GroupPanel(Bevel bevel = Bevel::Group, QWidget* parent = nullptr);
  explicit GroupPanel(QWidget* parent) : GroupPanel(Bevel::Group, parent) {}

  Bevel bevel() const { return m_bevel; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  Bevel m_bevel;
};

} // namespace sdcb
