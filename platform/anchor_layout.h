#pragma once
// Places each child at a rectangle given for a design size of its parent and keeps it
// anchored to chosen edges when the parent is resized. Widgets keep their stacking order.
#include <QLayout>
#include <QRect>
#include <vector>

namespace sdcb {

enum Anchor {
  AnchorLeft = 1,
  AnchorTop = 2,
  AnchorRight = 4,
  AnchorBottom = 8,
  AnchorAll = 15,
  AlignBottom = 16, // full width and fixed height along the bottom edge
};

class AnchorLayout : public QLayout {
  Q_OBJECT
public:
  AnchorLayout(QWidget* parent, QSize designSize);
  ~AnchorLayout() override;

  void add(QWidget* widget, QRect designRect, int anchors);

  // Where a child with this design rectangle and these anchors goes in a parent of this size.
  static QRect place(QRect designRect, int anchors, QSize designSize, QSize size);

  QSize designSize() const { return m_designSize; }

  void addItem(QLayoutItem* item) override;
  int count() const override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  void setGeometry(const QRect& rect) override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  Qt::Orientations expandingDirections() const override;

private:
  struct Entry {
    QLayoutItem* item;
    QRect designRect;
    int anchors;
  };

  QSize m_designSize;
  std::vector<Entry> m_entries;
};

} // namespace sdcb
