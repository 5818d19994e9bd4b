// The temp file of a download and its final rename, on the real file system.
#include "net/part_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace sdcb {
namespace {

QByteArray contentsOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

bool put(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QStringList entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// A user name with a letter beyond ASCII in the folder, as in C:\Users\Jürgen.
TEST(PartFile, CommitReplacesAnExistingFileAndLeavesNoTemp) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const QString folder = tmp.filePath(QStringLiteral("J\u00FCrgen"));
  const QString target = folder + QStringLiteral("/clip.avi");
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(put(target, "the old file"));
  PartFile part;
  ASSERT_EQ(part.open(target), QString());
  ASSERT_EQ(part.write("new ", 4), QString());
  ASSERT_EQ(part.write("bytes", 5), QString());
  EXPECT_EQ(part.commit(target), QString());
  EXPECT_EQ(contentsOf(target), "new bytes");
  EXPECT_EQ(entries(folder), QStringList{QStringLiteral("clip.avi")});
}

// A player holding the last preview open: Windows refuses to replace it, and the message says
// why; POSIX replaces it under the player. Either way no half-written file carries the name.
TEST(PartFile, AFileHeldOpenByAnotherProgramIsReplacedOrToldWhy) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const QString target = tmp.filePath(QStringLiteral("Grandstream.avi"));
  ASSERT_TRUE(put(target, "the old preview"));
  QFile player(target);
  ASSERT_TRUE(player.open(QIODevice::ReadOnly));
  PartFile part;
  ASSERT_EQ(part.open(target), QString());
  ASSERT_EQ(part.write("the new preview", 15), QString());
  const QString why = part.commit(target);
  player.close();
#ifdef _WIN32
  EXPECT_TRUE(why.contains(QStringLiteral("open in another program"))) << why.toStdString();
  EXPECT_TRUE(why.contains(QDir::toNativeSeparators(target))) << why.toStdString();
  EXPECT_EQ(contentsOf(target), "the old preview");
#else
  EXPECT_EQ(why, QString());
  EXPECT_EQ(contentsOf(target), "the new preview");
#endif
  EXPECT_EQ(entries(tmp.path()), QStringList{QStringLiteral("Grandstream.avi")});
}

} // namespace
} // namespace sdcb
