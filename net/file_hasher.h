#pragma once
// SHA-256 of files while they are being written, on a thread of its own. The writer says how far
// a file is written; the hasher reads up to there (from the system's cache, where the bytes have
// just gone) and, once told the file is complete, hands back its digest. So the download's thread
// never waits for hashing, and no file is read a second time after its download.
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace sdcb {

class FileHasher {
public:
  using Id = std::uint64_t;
  // The digest (64 lower-case hex digits), or nothing when the file could not be read to the
  // length given. Called on the hasher's thread, after the hasher has closed the file.
  using Done = std::function<void(std::optional<std::string> sha256)>;

  FileHasher();
  // Stops the thread; a digest not yet handed back never is.
  ~FileHasher();
  FileHasher(const FileHasher&) = delete;
  FileHasher& operator=(const FileHasher&) = delete;

  // A file to hash from its first byte; nothing is read before written() or finish() say so.
  Id add(const QString& path);
  // The file's bytes [0, bytes) are written.
  void written(Id id, std::uint64_t bytes);
  // The file was emptied and is written anew from its first byte.
  void restart(Id id);
  // The file is complete at length bytes: done follows once they are hashed.
  void finish(Id id, std::uint64_t length, Done done);
  // Forgets the file; when this returns the hasher holds it open no longer (so that it can be
  // removed or renamed, which Windows refuses for an open file) and done is never called.
  void remove(Id id);

private:
  struct Job;
  void work();

  std::mutex m_mutex;
  std::condition_variable m_wake;    // work for the thread
  std::condition_variable m_settled; // a job's read has ended
  std::map<Id, std::unique_ptr<Job>> m_jobs;
  Id m_nextId = 1;
  Id m_lastPicked = 0;
  bool m_stopping = false;
  std::thread m_thread;
};

} // namespace sdcb
