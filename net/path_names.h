#pragma once
// Local paths between the plain rules (std::filesystem, bytes) and Qt (QString, in the local
// 8-bit encoding of file names).
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <vector>

namespace sdcb {

// Whether the download folder's file system takes names in any letter case for one another.
#ifdef Q_OS_WIN
inline constexpr bool kNamesIgnoreCase = true;
#else
inline constexpr bool kNamesIgnoreCase = false;
#endif

inline std::filesystem::path localPath(const QString& name) {
  return std::filesystem::path(QFile::encodeName(name).toStdString());
}

inline QString qtName(const std::filesystem::path& path) {
  return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

inline QStringList qtNames(const std::vector<std::filesystem::path>& paths) {
  QStringList names;
  for (const std::filesystem::path& path : paths)
    names << qtName(path);
  return names;
}

} // namespace sdcb
