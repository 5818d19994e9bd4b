/*
 * Replaces the target with MoveFileExW; on failure, a sharing or lock error, or denied access to a
 * target that exists, is reported as a file held open, and any other error is given in the
 * system's own words.
 */
#include "net/replace_file.h"

#include <QDir>

#include <windows.h>

namespace sdcb {

QString replaceFile(const QString& from, const QString& to) {
  const std::wstring source = QDir::toNativeSeparators(from).toStdWString();
  const std::wstring target = QDir::toNativeSeparators(to).toStdWString();
  // Write-through: the rename is on the disk when the call returns, as after fsync elsewhere.
  if (::MoveFileExW(source.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return {};
  const DWORD error = ::GetLastError();
  // Access denied counts as held open only when the target's attributes can be read, that is, when
  // it exists; otherwise the generic message follows.
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
      (error == ERROR_ACCESS_DENIED &&
       ::GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES)) {
    return QStringLiteral("cannot replace %1: the file is open in another program (close it and "
                          "try again)")
        .arg(QDir::toNativeSeparators(to));
  }
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text, which LocalFree releases; a zero size
  // falls back to the numeric code.
  const DWORD size = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  const QString why = size != 0 ? QString::fromWCharArray(text, int(size)).trimmed()
                                : QStringLiteral("error %1").arg(error);
  ::LocalFree(text);
  return QStringLiteral("cannot replace %1: %2").arg(QDir::toNativeSeparators(to), why);
}

} // namespace sdcb
