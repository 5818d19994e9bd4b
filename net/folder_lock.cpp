#include "net/folder_lock.h"

#include <QDir>

namespace sdcb {

std::unique_ptr<FolderLock> FolderLock::take(const QString& folder, QString* error) {
  const QString base = folder.isEmpty() ? QStringLiteral(".") : folder;
  std::unique_ptr<FolderLock> lock(new FolderLock(base + QLatin1Char('/') + kFolderLockName));
  // A folder that cannot be made or written holds no other copy's files either: the copy goes
  // on and each file fails with its own reason, as it would without a lock.
  if (!QDir().mkpath(base)) return lock;
  // Only a dead holder makes a lock stale, however long a copy runs.
  lock->m_lock.setStaleLockTime(0);
  if (lock->m_lock.tryLock(0) || lock->m_lock.error() == QLockFile::PermissionError) return lock;
  *error = lock->m_lock.error() == QLockFile::LockFailedError
               ? QStringLiteral("another download into this folder is running; nothing was fetched")
               : QStringLiteral("cannot lock the download folder; nothing was fetched");
  return nullptr;
}

} // namespace sdcb
