#pragma once
// Local paths between the plain rules (std::filesystem, bytes) and Qt (QString). Linux names
// files with bytes (in the local 8-bit encoding of file names), Windows with UTF-16.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <string>
#include <vector>

namespace sdcb {

// Whether the download folder's file system takes names in any letter case for one another.
#ifdef Q_OS_WIN
inline constexpr bool kNamesIgnoreCase = true;
#else
inline constexpr bool kNamesIgnoreCase = false;
#endif

#ifdef _WIN32
inline std::filesystem::path localPath(const QString& name) {
  return std::filesystem::path(name.toStdWString());
}

inline QString qtName(const std::filesystem::path& path) {
  return QString::fromStdWString(path.native());
}

// A path given as bytes (the command line's, which the program takes as UTF-8 on Windows).
inline std::filesystem::path pathFromBytes(const std::string& bytes) {
  return localPath(QString::fromUtf8(bytes));
}
#else
inline std::filesystem::path localPath(const QString& name) {
  return std::filesystem::path(QFile::encodeName(name).toStdString());
}

inline QString qtName(const std::filesystem::path& path) {
  return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

inline std::filesystem::path pathFromBytes(const std::string& bytes) {
  return std::filesystem::path(bytes);
}
#endif

inline QStringList qtNames(const std::vector<std::filesystem::path>& paths) {
  QStringList names;
  for (const std::filesystem::path& path : paths)
    names << qtName(path);
  return names;
}

} // namespace sdcb
