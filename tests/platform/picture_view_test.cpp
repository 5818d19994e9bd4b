/*
 * Tests PictureView, which loads a picture file, reports its size and works out the rectangle it
 * is drawn in. A picture is centred in the view and scaled down, keeping its aspect, only when it
 * is larger than the view. A failed load clears any earlier picture, and the background is painted
 * in the palette's button colour. The fixture writes files into a temporary folder, and the view
 * stays unshown at 400×300.
 */
#include "platform/picture_view.h"
#include "support/files.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace sdcb {
namespace {

class PictureViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    m_view.resize(400, 300);
  }

  // The image is one solid colour, and JPEG is lossy, so the painting test compares colours with a
  // tolerance.
  QString writeJpeg(const QString& name, QSize size) const {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0x336699));
    const QString path = m_dir.filePath(name);
    EXPECT_TRUE(image.save(path, "JPG"));
    return path;
  }

  QString writeBytes(const QString& name, const QByteArray& bytes) const {
    const QString path = m_dir.filePath(name);
    EXPECT_TRUE(writeFile(path, bytes));
    return path;
  }

  QTemporaryDir m_dir;
  PictureView m_view;
};

TEST_F(PictureViewTest, PictureIsCentredAndShrunkOnlyWhenTooLarge) {
  struct Case {
    QSize picture;
    QRect shown;
  };
  // Worked: 100×50 in 400×300 sits at ((400−100)/2, (300−50)/2) = (150, 125). 800×400 scales by
  // 0.5 to 400×200, so y = 50. 300×600 scales by 0.5 to 150×300, so x = 125.
  const Case cases[] = {
      {{100, 50}, {150, 125, 100, 50}}, // smaller: own size, centred
      {{400, 300}, {0, 0, 400, 300}},   // exactly the view
      {{800, 400}, {0, 50, 400, 200}},  // too wide
      {{300, 600}, {125, 0, 150, 300}}, // too high
      {{1600, 1200}, {0, 0, 400, 300}}, // both, same aspect
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(
        QStringLiteral("%1x%2").arg(c.picture.width()).arg(c.picture.height()).toStdString());
    // Every case writes the same file name, so each load must replace the picture loaded before
    // it.
    ASSERT_TRUE(m_view.loadFile(writeJpeg(QStringLiteral("p.jpg"), c.picture)));
    EXPECT_TRUE(m_view.hasPicture());
    EXPECT_EQ(m_view.pictureSize(), c.picture);
    EXPECT_EQ(m_view.pictureRect(), c.shown);
  }
}

// Each bad file follows a good load, so a failure has to clear an existing picture, not just leave
// an empty view empty.
TEST_F(PictureViewTest, UnreadableFileLeavesTheViewEmpty) {
  const QString good = writeJpeg(QStringLiteral("good.jpg"), {64, 48});
  const QByteArray jpeg = readFile(good);
  // The check makes sure cut.jpg is a real JPEG start cut after 20 bytes, not just any text.
  ASSERT_TRUE(jpeg.startsWith("\xFF\xD8")) << "a JPEG";
  const QString bad[] = {
      m_dir.filePath(QStringLiteral("missing.jpg")),
      writeBytes(QStringLiteral("text.jpg"), "401 Unauthorized"),
      writeBytes(QStringLiteral("empty.jpg"), QByteArray()),
      writeBytes(QStringLiteral("cut.jpg"), jpeg.left(20)),
  };
  for (const QString& path : bad) {
    SCOPED_TRACE(path.toStdString());
    ASSERT_TRUE(m_view.loadFile(good));
    EXPECT_FALSE(m_view.loadFile(path));
    EXPECT_FALSE(m_view.hasPicture());
    EXPECT_TRUE(m_view.pictureRect().isEmpty());
  }
}

// (5, 5) lies outside the centred rectangle from x 150–250 and y 125–175, so it shows the
// background, while (200, 150) is inside it. The tolerance of 6 allows for JPEG loss.
TEST_F(PictureViewTest, BackgroundIsTheButtonFaceAndPictureIsPainted) {
  ASSERT_TRUE(m_view.loadFile(writeJpeg(QStringLiteral("p.jpg"), {100, 50})));
  const QImage shot = m_view.grab().toImage();
  EXPECT_EQ(shot.pixelColor(5, 5), m_view.palette().color(QPalette::Button));
  const QColor centre = shot.pixelColor(200, 150);
  EXPECT_NEAR(centre.blue(), 0x99, 6);
  EXPECT_NEAR(centre.red(), 0x33, 6);

  m_view.clearPicture();
  EXPECT_FALSE(m_view.hasPicture());
  EXPECT_EQ(m_view.grab().toImage().pixelColor(200, 150), m_view.palette().color(QPalette::Button));
}

} // namespace
} // namespace sdcb
