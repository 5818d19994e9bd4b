#include "net/file_hasher.h"

#include "core/transfer/sha256.h"

#include <QFile>

#include <algorithm>
#include <vector>

namespace sdcb {

namespace {
constexpr std::uint64_t kChunk = 1 << 20;
} // namespace

struct FileHasher::Job {
  QString path;
  // Told by the writer, under the mutex.
  std::uint64_t written = 0;
  std::uint64_t generation = 0; // counts restarts
  std::optional<std::uint64_t> length;
  Done done;
  bool busy = false; // the thread reads it now, outside the mutex
  // The thread's own, touched while busy or under the mutex.
  QFile file;
  Sha256 hash;
  std::uint64_t hashed = 0;
  std::uint64_t hashedGeneration = 0;
  int emptyReads = 0;
  bool failed = false; // could not be read as the writer said: no digest

  // Reads go by whole chunks while the file grows, to the end once it is complete.
  bool hasWork() const {
    if (failed) return length.has_value();
    if (generation != hashedGeneration) return true;
    if (length) return true;
    return written >= hashed + kChunk;
  }
};

FileHasher::FileHasher() : m_thread([this] { work(); }) {}

FileHasher::~FileHasher() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_all();
  m_thread.join();
}

FileHasher::Id FileHasher::add(const QString& path) {
  std::lock_guard lock(m_mutex);
  const Id id = m_nextId++;
  auto job = std::make_unique<Job>();
  job->path = path;
  m_jobs.emplace(id, std::move(job));
  return id;
}

void FileHasher::written(Id id, std::uint64_t bytes) {
  {
    std::lock_guard lock(m_mutex);
    const auto found = m_jobs.find(id);
    if (found == m_jobs.end()) return;
    Job& job = *found->second;
    // Woken by whole chunks only: a wake-up per small block would cost more than it saves.
    const bool worth = bytes >= job.hashed + kChunk && job.written < job.hashed + kChunk;
    job.written = std::max(job.written, bytes);
    if (!worth) return;
  }
  m_wake.notify_one();
}

void FileHasher::restart(Id id) {
  {
    std::lock_guard lock(m_mutex);
    const auto found = m_jobs.find(id);
    if (found == m_jobs.end()) return;
    ++found->second->generation;
    found->second->written = 0;
  }
  m_wake.notify_one();
}

void FileHasher::finish(Id id, std::uint64_t length, Done done) {
  {
    std::lock_guard lock(m_mutex);
    const auto found = m_jobs.find(id);
    if (found == m_jobs.end()) return;
    found->second->written = std::max(found->second->written, length);
    found->second->length = length;
    found->second->done = std::move(done);
  }
  m_wake.notify_one();
}

void FileHasher::remove(Id id) {
  std::unique_lock lock(m_mutex);
  const auto found = m_jobs.find(id);
  if (found == m_jobs.end()) return;
  m_settled.wait(lock, [&] { return !found->second->busy; });
  m_jobs.erase(found);
}

void FileHasher::work() {
  std::vector<char> buffer(kChunk);
  std::unique_lock lock(m_mutex);
  for (;;) {
    // The next job with work after the one served last, so that parallel downloads share.
    Job* job = nullptr;
    Id id = 0;
    m_wake.wait(lock, [&] {
      if (m_stopping) return true;
      auto next = m_jobs.upper_bound(m_lastPicked);
      for (std::size_t seen = 0; seen < m_jobs.size(); ++seen, ++next) {
        if (next == m_jobs.end()) next = m_jobs.begin();
        if (next->second->hasWork()) {
          id = next->first;
          job = next->second.get();
          return true;
        }
      }
      return false;
    });
    if (m_stopping) return;
    m_lastPicked = id;
    if (job->generation != job->hashedGeneration) {
      job->hash.reset();
      job->hashed = 0;
      job->hashedGeneration = job->generation;
      job->failed = false;
      job->emptyReads = 0;
    }
    const std::uint64_t generation = job->generation;
    const std::uint64_t upTo = job->length.value_or(job->written);
    if (job->length && (job->failed || job->hashed >= *job->length)) {
      // Complete: the digest goes back once the file is closed.
      job->file.close();
      std::optional<std::string> digest;
      if (!job->failed && job->hashed == *job->length) digest = job->hash.finishHex();
      Done done = std::move(job->done);
      m_jobs.erase(id);
      lock.unlock();
      if (done) done(std::move(digest));
      lock.lock();
      continue;
    }
    job->busy = true;
    const std::uint64_t from = job->hashed;
    lock.unlock();
    qint64 got = -1;
    if (!job->file.isOpen()) {
      job->file.setFileName(job->path);
      // Unbuffered: the bytes go straight into our buffer, and none are kept from before.
      static_cast<void>(job->file.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    }
    if (job->file.isOpen() && job->file.seek(static_cast<qint64>(from)))
      got = job->file.read(buffer.data(), static_cast<qint64>(std::min(kChunk, upTo - from)));
    lock.lock();
    job->busy = false;
    m_settled.notify_all();
    if (job->generation != generation) continue; // emptied meanwhile: read again from the start
    if (got > 0) {
      job->hash.add(buffer.data(), static_cast<std::size_t>(got));
      job->hashed += static_cast<std::uint64_t>(got);
      job->emptyReads = 0;
      continue;
    }
    // The file cannot be read, or holds less than the writer said: it was changed behind our
    // back. A complete one gets no digest; one still written is tried again when more comes.
    if (job->length || ++job->emptyReads > 3) {
      job->failed = true;
    } else {
      m_wake.wait_for(lock, std::chrono::milliseconds(5));
    }
  }
}

} // namespace sdcb
