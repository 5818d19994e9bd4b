#pragma once
// Shows one picture on the button-face colour: shrunk to fit when larger than the view,
// at its own size when smaller, centred either way. Child widgets may sit on top.
#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace sdcb {

class PictureView : public QWidget {
  Q_OBJECT
public:
  explicit PictureView(QWidget* parent = nullptr);

  // False, and an empty view, when the file cannot be read as a picture.
  bool loadFile(const QString& path);
  void clearPicture();
  void setPicture(const QImage& picture);
  bool hasPicture() const { return !m_picture.isNull(); }
  QSize pictureSize() const { return m_picture.size(); }

  // Where the picture is drawn in the view; empty without a picture.
  QRect pictureRect() const;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QImage m_picture;
  QPixmap m_scaled; // the picture at the size of the last pictureRect()
};

} // namespace sdcb
