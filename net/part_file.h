#pragma once
// A download being written: the data goes into a temp file beside the target, and only a
// complete file is renamed over the target, so that a half-written file never carries the final
// name and an existing file of that name stays untouched until then. The temp file has a name of
// its own (".<name>.<random>.part") and is created exclusively: an entry that is already there,
// whoever made it, is never opened, replaced or removed.
#include <QFile>
#include <QString>

namespace sdcb {

class PartFile {
public:
  PartFile() = default;
  ~PartFile();
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  // Creates the target's folder with its parents and an empty temp file beside the target.
  // Returns an empty text, or why it failed.
  QString open(const QString& targetPath);
  bool isOpen() const { return m_file.isOpen(); }
  QString tempPath() const { return m_tempPath; }

  // Returns an empty text, or why the data could not be written ("disk full", ...).
  QString write(const char* data, qint64 size);

  // Drops what was written, for a download that starts again from its first byte.
  // Returns an empty text, or why it failed.
  QString rewind();

  // Puts the complete file in place under finalPath, replacing a file of that name.
  // Returns an empty text, or why it failed; on failure the temp file is gone.
  QString commit(const QString& finalPath);

  // Closes and deletes the temp file that open() created, if there is one.
  void discard();

private:
  void release();

  QFile m_file;
  QString m_tempPath; // absolute; only ever a file this object created
};

} // namespace sdcb
