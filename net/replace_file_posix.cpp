/*
 * Renames with std::rename, which on POSIX replaces an existing target in one step, and reports
 * errno's text on failure.
 */
#include "net/replace_file.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace sdcb {

QString replaceFile(const QString& from, const QString& to) {
  if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
    return {};
  return QStringLiteral("cannot replace %1: %2")
      .arg(to, QString::fromStdString(std::generic_category().message(errno)));
}

} // namespace sdcb
