#include "sim/storage_page.h"

#include "sim/card_layout.h"

#include <algorithm>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace sdcb::sim {
namespace {

constexpr std::uint64_t kNominalCapacity = 31'914'983'424ull;
constexpr std::uint64_t kMegabyte = 1024 * 1024;
constexpr int kMaxDepth = 32;

// Plain POSIX walk: the page of a card with 100,000 files is built on every request.
std::int64_t modifiedNsOf(const struct stat& info) {
  return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
}

void walk(const std::string& dir, const std::string& serverPrefix, CardContents& out, int depth) {
  DIR* stream = ::opendir(dir.c_str());
  if (!stream) return;
  struct stat self {};
  out.folders.push_back({dir, ::fstat(::dirfd(stream), &self) == 0 ? modifiedNsOf(self) : -1});
  while (const dirent* entry = ::readdir(stream)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    if (::fstatat(::dirfd(stream), entry->d_name, &info, 0) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      if (depth < kMaxDepth)
        walk(dir + "/" + entry->d_name, serverPrefix + entry->d_name + "/", out, depth + 1);
    } else if (S_ISREG(info.st_mode)) {
      out.usedBytes += static_cast<std::uint64_t>(info.st_size);
      out.serverPaths.push_back(serverPrefix + entry->d_name);
    }
  }
  ::closedir(stream);
}

} // namespace

CardContents scanCard(const std::filesystem::path& cardDir) {
  CardContents contents;
  walk(cardDir.string(), std::string(kMountPrefix), contents, 0);
  std::sort(contents.serverPaths.begin(), contents.serverPaths.end());
  return contents;
}

FolderStamp stampOf(const std::string& folder) {
  struct stat info {};
  return {folder, ::stat(folder.c_str(), &info) == 0 ? modifiedNsOf(info) : -1};
}

std::uint64_t cardCapacity(std::uint64_t usedBytes) {
  return std::max(kNominalCapacity, usedBytes);
}

std::string storagePage(const std::vector<std::string>& serverPaths, std::uint64_t capacityBytes,
                        std::uint64_t freeBytes) {
  std::string page;
  std::size_t length = 64;
  for (const std::string& path : serverPaths)
    length += path.size() + 12;
  page.reserve(length);
  page += "var storage = {\r\n";
  page += "storage.capacity=" + std::to_string(capacityBytes / kMegabyte) + " MB\r\n";
  page += "storage.freespace=" + std::to_string(freeBytes / kMegabyte) + " MB\r\n";
  for (const std::string& path : serverPaths) {
    page += "file.name=";
    page += path;
    page += "\r\n";
  }
  return page;
}

std::string storagePageOf(const CardContents& contents) {
  const std::uint64_t capacity = cardCapacity(contents.usedBytes);
  return storagePage(contents.serverPaths, capacity, capacity - contents.usedBytes);
}

} // namespace sdcb::sim
