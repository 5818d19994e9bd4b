#include "core/listing/listing_parser.h"

#include "core/listing/page_lines.h"

#include <optional>
#include <string_view>
#include <utility>

namespace sdcb {

namespace {

constexpr std::string_view kMnt = "/mnt/";
constexpr std::string_view kSnapshot = "snapshort";
constexpr std::string_view kChannel = "chn";
constexpr std::string_view kCapacity = "storage.capacity";
constexpr std::string_view kFreeSpace = "storage.freespace";
constexpr std::size_t kFreeSpaceFrom = 17; // 0-based: the first character after "storage.freespace"
constexpr std::size_t kFreeSpaceLength = 15;
constexpr std::size_t kAviCameraColumn = 29; // 0-based column 30
constexpr std::size_t kMaxLabelLength = kMaxPageLineLength;

bool contains(std::string_view line, std::string_view word) {
  return line.find(word) != std::string_view::npos;
}

// The n characters from 0-based position pos, fewer when the line ends sooner, none beyond it.
std::string_view cut(std::string_view line, std::size_t pos, std::size_t n) {
  if (pos >= line.size()) return {};
  return line.substr(pos, n);
}

// Only a single character "0".."9" is a number; anything else (a letter, a sign, a space, the
// empty text past the end of the line) is not.
std::optional<int> toDigit(std::string_view text) {
  if (text.size() == 1 && text[0] >= '0' && text[0] <= '9') return text[0] - '0';
  return std::nullopt;
}

std::string notANumber(std::string_view text) {
  std::string error;
  error.reserve(text.size() + 32);
  error += '\'';
  error += text;
  error += "' is not a valid integer value";
  return error;
}

void applyStorageRule(std::string_view line, std::string& label) {
  if (contains(line, kCapacity)) label.assign(line);
  if (contains(line, kFreeSpace)) {
    label += ", free";
    label += cut(line, kFreeSpaceFrom, kFreeSpaceLength);
  }
  // A page of nothing but free-space lines would otherwise grow the label without end.
  if (label.size() > kMaxLabelLength) label.resize(kMaxLabelLength);
}

} // namespace

ListingParser::ListingParser(ListingMode mode, const std::array<bool, 4>& cameras, bool storageRule,
                             std::string label)
    : m_mode(mode), m_cameras(cameras), m_storageRule(storageRule) {
  m_result.label = std::move(label);
}

void ListingParser::reserve(std::size_t bodyBytes) {
  // Entries are cut from the body's lines, so their bytes never exceed the body's: one buffer
  // of that size is never regrown (and memory not written to costs nothing). The shortest line
  // that can make an entry is some thirty bytes.
  m_result.entries.reserve(bodyBytes / 30 + 1, bodyBytes);
}

void ListingParser::feed(std::string_view lines) {
  if (m_stopped) return;
  PageLineReader reader(lines);
  // Empty lines hold neither "/mnt/" nor a storage word.
  for (std::string_view line; reader.nextNonEmpty(line);) {
    if (!takeLine(line)) {
      m_stopped = true;
      return;
    }
  }
}

bool ListingParser::takeLine(std::string_view line) {
  const std::size_t mnt = line.find(kMnt);
  if (mnt == std::string_view::npos) {
    if (m_storageRule) applyStorageRule(line, m_result.label);
    return true;
  }

  const bool snapshot = contains(line, kSnapshot);
  std::string_view cameraText;
  std::size_t entryLength = 0;
  int firstCamera = 0; // the number that cameras[0] stands for
  if (m_mode == ListingMode::Jpg) {
    if (!snapshot) return true;
    const std::size_t chn = line.find(kChannel);
    cameraText = cut(line, chn == std::string_view::npos ? 2 : chn + kChannel.size(), 1);
    entryLength = kJpgEntryLength;
    firstCamera = 1;
  } else {
    if (snapshot) return true;
    cameraText = cut(line, kAviCameraColumn, 1);
    entryLength = kAviEntryLength;
  }

  // The conversion comes first: a bad line stops the pass even for an unticked camera.
  const std::optional<int> number = toDigit(cameraText);
  if (!number) {
    m_result.error = notANumber(cameraText);
    return false;
  }
  const int camera = *number - firstCamera;
  if (camera >= 0 && camera < static_cast<int>(m_cameras.size()) &&
      m_cameras[static_cast<std::size_t>(camera)])
    m_result.entries.push_back(line.substr(mnt, entryLength));
  return true;
}

ListingResult ListingParser::take() {
  return std::exchange(m_result, ListingResult());
}

ListingResult parseListing(std::string_view body, ListingMode mode,
                           const std::array<bool, 4>& cameras, bool storageRule,
                           std::string label) {
  ListingParser parser(mode, cameras, storageRule, std::move(label));
  parser.reserve(body.size());
  parser.feed(body);
  return parser.take();
}

std::string countCaption(std::size_t itemCount) {
  return "<b><u>Select all, count: " + std::to_string(itemCount) + " files</u></b>";
}

} // namespace sdcb
