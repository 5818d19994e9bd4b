#pragma once
// The storage page of the card folder, walked again only when a folder of the card has
// changed since the last walk (a file added, removed or renamed). A file whose size changes in
// place keeps its old size in the free-space figure until then.
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "sim/storage_page.h"

namespace sdcb::sim {

class PageCache {
public:
  explicit PageCache(std::filesystem::path cardDir);

  // The page for the card as it is now; safe to call from several threads.
  std::shared_ptr<const std::string> page();

private:
  bool current() const;

  std::filesystem::path m_cardDir;
  std::mutex m_mutex;
  std::vector<FolderStamp> m_folders;
  bool m_trusted = false;
  std::shared_ptr<const std::string> m_page;
};

} // namespace sdcb::sim
