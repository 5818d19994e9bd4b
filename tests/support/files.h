#pragma once
// Whole files for tests: written with their folders, read back in one piece. Paths as
// std::filesystem paths (names of any bytes) and, in tests with Qt, as QString.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

#ifdef QT_CORE_LIB
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#endif

// What readFile gives for a file it cannot read, so that a missing file never passes for an
// empty one.
inline constexpr std::string_view kMissingFile = "<missing>";

// Writes bytes to path, replacing the file and creating its folders; true on success.
inline bool writeFile(const std::filesystem::path& path, std::string_view bytes) {
  std::error_code ignored;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

// The bytes of the file at path, or whenMissing when it cannot be read.
inline std::string readFile(const std::filesystem::path& path,
                            std::string_view whenMissing = kMissingFile) {
  std::ifstream in(path, std::ios::binary);
  if (!in || std::filesystem::is_directory(path)) return std::string(whenMissing);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

#ifdef QT_CORE_LIB
inline bool writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
         file.write(bytes) == bytes.size() && file.flush();
}

inline QByteArray readFile(const QString& path,
                           const QByteArray& whenMissing = QByteArray(kMissingFile.data(),
                                                                      kMissingFile.size())) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : whenMissing;
}
#endif
