/*
 * A widget that shows one image centred, shrunk to fit with its aspect kept but never enlarged.
 * Every change of picture drops the cached pixmap, and paintEvent rebuilds it whenever the target
 * size differs. Its first construction installs an accessibility factory that presents every
 * PictureView as a graphic.
 */
#include "platform/picture_view.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QImageReader>
#include <QPainter>

namespace sdcb {

namespace {

QAccessibleInterface* pictureViewAccessible(const QString& key, QObject* object) {
  if (key == QLatin1String(PictureView::staticMetaObject.className()) && object->isWidgetType())
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Graphic);
  return nullptr;
}

} // namespace

PictureView::PictureView(QWidget* parent) : QWidget(parent) {
  static const bool registered = [] {
    QAccessible::installFactory(pictureViewAccessible);
    return true;
  }();
  (void)registered;
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Button);
}

bool PictureView::loadFile(const QString& path) {
  QImageReader reader(path);
  // Auto-transform applies the orientation stored in the file, so rotated photos come out upright.
  reader.setAutoTransform(true);
  // A failed read gives a null image, which blanks the view and makes the method return false.
  m_picture = reader.read();
  // The cache is dropped because paintEvent rebuilds only on a size change; a new picture of the
  // same size would otherwise show the old pixels.
  m_scaled = QPixmap();
  update();
  return !m_picture.isNull();
}

void PictureView::setPicture(const QImage& picture) {
  m_picture = picture;
  m_scaled = QPixmap();
  update();
}

void PictureView::clearPicture() {
  m_picture = QImage();
  m_scaled = QPixmap();
  update();
}

QRect PictureView::pictureRect() const {
  if (m_picture.isNull()) return {};
  QSize size = m_picture.size();
  // Example: 800 by 600 in a 400 by 400 view scales to 400 by 300 at (0, 50); 200 by 100 keeps its
  // size at (100, 150).
  if (size.width() > width() || size.height() > height())
    size.scale(this->size(), Qt::KeepAspectRatio);
  return {(width() - size.width()) / 2, (height() - size.height()) / 2, size.width(),
          size.height()};
}

void PictureView::paintEvent(QPaintEvent*) {
  const QRect target = pictureRect();
  // The rectangle is empty with no picture or when the widget has no area, so nothing is drawn.
  if (target.isEmpty()) return;
  if (m_scaled.size() != target.size())
    m_scaled = QPixmap::fromImage(
        m_picture.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  QPainter p(this);
  p.drawPixmap(target.topLeft(), m_scaled);
}

} // namespace sdcb
