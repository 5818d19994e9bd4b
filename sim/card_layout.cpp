/*
 * Maps server paths to files under the card folder. cardFileOf strips the mount prefix and
 * rebuilds the rest segment by segment, refusing any segment that could climb out. serverPathOf
 * goes the other way, always with forward slashes.
 */
#include "sim/card_layout.h"

namespace sdcb::sim {

std::optional<std::filesystem::path> cardFileOf(const std::filesystem::path& cardDir,
                                                std::string_view serverPath) {
  if (!serverPath.starts_with(kMountPrefix)) return std::nullopt;
  std::string_view rest = serverPath.substr(kMountPrefix.size());
  if (rest.empty() || rest.find('\\') != std::string_view::npos ||
      rest.find('\0') != std::string_view::npos)
    return std::nullopt;
  std::filesystem::path file = cardDir;
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    if (segment == "." || segment == "..") return std::nullopt;
    // Empty segments ("a//b") are skipped, as a file system would.
    if (!segment.empty()) file /= std::string(segment);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
  }
  // A rest made only of slashes, such as "/mnt///", adds no segment and is refused here.
  if (file == cardDir) return std::nullopt;
  return file;
}

std::string serverPathOf(const std::filesystem::path& relativePath) {
  return std::string(kMountPrefix) + relativePath.generic_string();
}

} // namespace sdcb::sim
