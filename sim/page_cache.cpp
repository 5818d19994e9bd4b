/*
 * Caches the storage page of the card folder and rebuilds it from a fresh scan only when a watched
 * folder's stamp has changed or the last scan could not be trusted. A mutex serializes calls to
 * page().
 */
#include "sim/page_cache.h"

#include <algorithm>
#include <chrono>

namespace sdcb::sim {
namespace {

constexpr auto kSettle = std::chrono::seconds(2);

} // namespace

PageCache::PageCache(std::filesystem::path cardDir) : m_cardDir(std::move(cardDir)) {}

bool PageCache::current() const {
  return m_page && m_trusted &&
         std::all_of(m_folders.begin(), m_folders.end(),
                     [](const FolderStamp& folder) { return stampOf(folder.path) == folder; });
}

std::shared_ptr<const std::string> PageCache::page() {
  const std::lock_guard lock(m_mutex);
  if (!current()) {
    const auto walked = std::chrono::system_clock::now();
    CardContents contents = scanCard(m_cardDir);
    m_page = std::make_shared<const std::string>(storagePageOf(contents));
    m_folders = std::move(contents.folders);
    // A folder changed within the time stamp's granularity may change again unseen.
    const auto settled =
        std::chrono::duration_cast<std::chrono::nanoseconds>((walked - kSettle).time_since_epoch())
            .count();
    // Folders changed less than 2 s before the walk, or with an unknown time, leave the cache
    // untrusted, so the next call rescans even when nothing has changed.
    m_trusted = std::all_of(m_folders.begin(), m_folders.end(), [&](const FolderStamp& folder) {
      return folder.modifiedNs >= 0 && folder.modifiedNs < settled;
    });
  }
  return m_page;
}

} // namespace sdcb::sim
