#include "net/part_file.h"

#include "net/replace_file.h"

#include <QByteArray>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace sdcb {

namespace {

namespace fs = std::filesystem;

fs::path fsPath(const QString& path) {
  return fs::path(path.toStdU16String());
}

QString fsMessage(const std::error_code& error) {
  return QString::fromStdString(error.message());
}

// Names already taken are skipped, never reused; this many in a row means something else is
// wrong.
constexpr int kAttempts = 16;
constexpr qsizetype kMaxNameBytes = 255;
constexpr qsizetype kFixedBytes = 7; // ".", the "." before the random part, ".part"

// ".<name>.<random>.part": hidden, tied to its target for whoever looks, and unique. A long name
// is shortened (at a character boundary) so that the temp name still fits the file system.
QString tempName(const QString& name) {
  const QByteArray suffix = QByteArray::number(QRandomGenerator::global()->generate64(), 36);
  QByteArray stem = name.toUtf8();
  const qsizetype room = kMaxNameBytes - kFixedBytes - suffix.size();
  if (stem.size() > room) {
    qsizetype cut = room;
    while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80)
      --cut;
    stem.truncate(cut);
  }
  return QString::fromUtf8("." + stem + "." + suffix + ".part");
}

} // namespace

PartFile::~PartFile() {
  discard();
}

QString PartFile::open(const QString& targetPath) {
  discard();
  const QFileInfo target(targetPath);
  const QString folder = target.absolutePath();
  // Creating anew, never opening an existing entry, keeps a link planted under the temp name
  // from leading the data out of the folder and leaves other people's files alone.
  constexpr QIODevice::OpenMode kMode =
      QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered;
  bool folderMade = false;
  QString candidate;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    candidate = folder + QLatin1Char('/') + tempName(target.fileName());
    m_file.setFileName(candidate);
    if (m_file.open(kMode)) {
      m_tempPath = candidate;
      return {};
    }
    const QFileInfo taken(candidate);
    if (taken.exists() || taken.isSymLink()) continue; // someone else's: another name
    if (folderMade) break;
    // The first try is all a copy of many files into one folder needs; a missing folder takes
    // a second.
    std::error_code error;
    fs::create_directories(fsPath(folder), error);
    if (error) return QStringLiteral("cannot create %1: %2").arg(folder, fsMessage(error));
    folderMade = true;
  }
  const QString why = QStringLiteral("cannot create %1: %2").arg(candidate, m_file.errorString());
  m_file.setFileName(QString());
  return why;
}

QString PartFile::write(const char* data, qint64 size) {
  while (size > 0) {
    errno = 0;
    const qint64 written = m_file.write(data, size);
    const int cause = errno;
    if (written <= 0) {
      if (cause == ENOSPC) return QStringLiteral("disk full");
#ifdef EDQUOT
      if (cause == EDQUOT) return QStringLiteral("disk quota exceeded");
#endif
      return QStringLiteral("cannot write %1: %2").arg(m_tempPath, m_file.errorString());
    }
    data += written;
    size -= written;
  }
  return {};
}

QString PartFile::rewind() {
  if (m_file.resize(0) && m_file.seek(0)) return {};
  return QStringLiteral("cannot write %1: %2").arg(m_tempPath, m_file.errorString());
}

QString PartFile::commit(const QString& finalPath) {
  m_file.close();
  if (m_file.error() != QFileDevice::NoError) {
    const QString why = QStringLiteral("cannot write %1: %2").arg(m_tempPath, m_file.errorString());
    discard();
    return why;
  }
  if (const QString why = replaceFile(m_tempPath, finalPath); !why.isEmpty()) {
    discard();
    return why;
  }
  release();
  return {};
}

void PartFile::discard() {
  if (m_tempPath.isEmpty()) return;
  m_file.close();
  std::error_code error;
  fs::remove(fsPath(m_tempPath), error);
  release();
}

void PartFile::release() {
  m_tempPath.clear();
  m_file.setFileName(QString());
}

} // namespace sdcb
