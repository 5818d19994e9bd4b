#include "net/folder_lock.h"

#include <QDir>

namespace sdcb {

std::unique_ptr<FolderLock> FolderLock::take(const QString& folder, QString* error) {
  const QString base = folder.isEmpty() ? QStringLiteral(".") : folder;
  if (!QDir().mkpath(base)) {
    *error = QStringLiteral("cannot create the download folder");
    return nullptr;
  }
  std::unique_ptr<FolderLock> lock(new FolderLock(base + QLatin1Char('/') + kFolderLockName));
  // Only a dead holder makes a lock stale, however long a copy runs.
  lock->m_lock.setStaleLockTime(0);
  if (lock->m_lock.tryLock(0)) return lock;
  *error = lock->m_lock.error() == QLockFile::LockFailedError
               ? QStringLiteral("another download into this folder is running; nothing was fetched")
               : QStringLiteral("cannot lock the download folder; nothing was fetched");
  return nullptr;
}

} // namespace sdcb
