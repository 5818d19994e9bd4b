#pragma once
// One copy into a download folder at a time, across windows and command-line runs: two copies
// racing for the same files would fetch them twice and fight over their names. The lock is a file
// beside the folder's ledger, held while a copy runs; one left by a process that has died is
// taken over.
#include <QLockFile>
#include <QString>

#include <memory>

namespace sdcb {

inline constexpr char kFolderLockName[] = ".sdcardbrowser-ledger.lock";

class FolderLock {
public:
  // Creates the folder when it is missing, then takes the lock without waiting. Null when another
  // copy holds it; error then says why, in a line for the user. In a folder that cannot be made or
  // written the lock holds nothing: no other copy can write there either.
  static std::unique_ptr<FolderLock> take(const QString& folder, QString* error);
  ~FolderLock() = default;

private:
  explicit FolderLock(const QString& path) : m_lock(path) {}
  QLockFile m_lock;
};

} // namespace sdcb
