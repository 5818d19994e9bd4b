/*
 * Writes a download into a fresh temp file beside the target and only renames it over the target
 * once complete. open picks a temp name that no other copy holds (the shared inUse set) and that
 * keep excludes, then creates it; write pushes data until all is written; commit closes and
 * renames; discard closes and deletes. While held, the temp path is registered in inUse, and
 * release takes it out again; the destructor discards any temp not yet committed.
 */
#include "platform/part_file.h"

#include <QFileInfo>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace sdcb {

namespace {

namespace fs = std::filesystem;

fs::path fsPath(const QString& path) {
  // Passing UTF-16 keeps non-ASCII names intact in the filesystem path.
  return fs::path(path.toStdU16String());
}

QString fsMessage(const std::error_code& error) {
  return QString::fromStdString(error.message());
}

} // namespace

PartFile::PartFile(QSet<QString>* inUse) : m_inUse(inUse) {}

PartFile::~PartFile() {
  discard();
}

QString PartFile::open(const QString& targetPath, const QSet<QString>& keep) {
  // Any temp file still held from an earlier open is deleted first.
  discard();
  const QFileInfo target(targetPath);
  QString candidate = target.absoluteFilePath() + QStringLiteral(".part");
  // Example: for /d/a.txt with /d/a.txt.part taken, the next names tried are /d/a.txt.2.part, then
  // /d/a.txt.3.part.
  for (int n = 2; m_inUse->contains(candidate) || keep.contains(candidate); ++n) {
    candidate = target.absoluteFilePath() + QStringLiteral(".%1.part").arg(n);
  }
  // Creating anew, never opening an existing entry, keeps a link planted under the temp name
  // from leading the data out of the folder. The first try is all a copy of many files into one
  // folder needs; a missing folder or a temp left by an earlier run takes the second.
  constexpr QIODevice::OpenMode kMode =
      QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered;
  m_file.setFileName(candidate);
  if (!m_file.open(kMode)) {
    const QString folder = target.absolutePath();
    std::error_code error;
    fs::create_directories(fsPath(folder), error);
    if (error) return QStringLiteral("cannot create %1: %2").arg(folder, fsMessage(error));
    // A failing remove is not reported here; the second open then fails and gives the reason.
    fs::remove(fsPath(candidate), error);
    if (!m_file.open(kMode)) {
      return QStringLiteral("cannot create %1: %2").arg(candidate, m_file.errorString());
    }
  }
  m_tempPath = candidate;
  m_inUse->insert(candidate);
  return {};
}

QString PartFile::write(const char* data, qint64 size) {
  while (size > 0) {
    // errno is cleared first so a value left by an earlier call is not read as this write's cause.
    errno = 0;
    const qint64 written = m_file.write(data, size);
    const int cause = errno;
    // A short write advances and loops; only zero or a negative count is a failure.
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

QString PartFile::commit(const QString& finalPath) {
  m_file.close();
  // Errors from close, or from earlier writes still recorded on the file, make the commit fail and
  // delete the temp.
  if (m_file.error() != QFileDevice::NoError) {
    const QString why = QStringLiteral("cannot write %1: %2").arg(m_tempPath, m_file.errorString());
    discard();
    return why;
  }
  std::error_code error;
  // std::filesystem::rename replaces an existing file at the final path.
  fs::rename(fsPath(m_tempPath), fsPath(finalPath), error);
  if (error) {
    const QString why = QStringLiteral("cannot replace %1: %2").arg(finalPath, fsMessage(error));
    discard();
    return why;
  }
  // After the rename the temp name no longer exists, so only the bookkeeping is cleared, nothing
  // is deleted.
  release();
  return {};
}

void PartFile::discard() {
  // With nothing held this is a no-op, so the destructor after a commit or discard does nothing.
  if (m_tempPath.isEmpty()) return;
  m_file.close();
  std::error_code error;
  fs::remove(fsPath(m_tempPath), error);
  release();
}

void PartFile::release() {
  m_inUse->remove(m_tempPath);
  m_tempPath.clear();
  m_file.setFileName(QString());
}

} // namespace sdcb
