#pragma once
// A push button with a two-part gradient face that lights up under the mouse.
#include <QAbstractButton>
#include <QColor>

namespace sdcb {

class GlowButton : public QAbstractButton {
  Q_OBJECT
public:
  enum class GlowState { Normal, Hover, Pressed, Disabled };

  // Each half of the face is a vertical gradient from the first colour to the second.
  struct FaceColors {
    QColor upperFrom;
    QColor upperTo;
    QColor lowerFrom;
    QColor lowerTo;
    QColor border;
  };

  explicit GlowButton(QWidget* parent = nullptr);

  void setCaptionColor(const QColor& color);
  QColor captionColor() const { return m_captionColor; }

  GlowState glowState() const;
  static FaceColors faceColors(GlowState state);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  QColor m_captionColor = Qt::black;
  bool m_hovered = false;
};

} // namespace sdcb
