#pragma once
// A download being written: the data goes into "<target>.part" beside the target, and only a
// complete file is renamed over the target, so that a half-written file never carries the final
// name and an existing file of that name stays untouched until then.
#include <QFile>
#include <QSet>
#include <QString>

namespace sdcb {

class PartFile {
public:
  // inUse: the temp paths held by running copies, so that two copies writing the same target at
  // once never share a temp file. It must outlive this object.
  explicit PartFile(QSet<QString>* inUse);
  ~PartFile();
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  // Creates the target's folder with its parents and an empty temp file beside the target; keep
  // holds files that must not be used as the temp (files this copy has already written).
  // Returns an empty text, or why it failed.
  QString open(const QString& targetPath, const QSet<QString>& keep);
  bool isOpen() const { return m_file.isOpen(); }
  QString tempPath() const { return m_tempPath; }

  // Returns an empty text, or why the data could not be written ("disk full", ...).
  QString write(const char* data, qint64 size);

  // Puts the complete file in place under finalPath, replacing a file of that name.
  // Returns an empty text, or why it failed; on failure the temp file is gone.
  QString commit(const QString& finalPath);

  // Closes and deletes the temp file, if there is one.
  void discard();

private:
  void release();

  QSet<QString>* m_inUse;
  QFile m_file;
  QString m_tempPath; // absolute
};

} // namespace sdcb
