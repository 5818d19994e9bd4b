#include "core/selection/date_range.h"

#include <algorithm>

namespace sdcb {

namespace {

// Entry and range texts are compared as texts of at most this many characters.
constexpr std::size_t maxTextLength = 255;
constexpr std::size_t dateLength = 10;
constexpr std::string_view cardRoot = "/mnt/sd/";
constexpr std::string_view snapshotMark = "snapshort";
constexpr std::string_view channelMark = "chn";
// "chn", the camera digit and one separator come before a snapshot's date.
constexpr std::size_t channelDateOffset = 5;

std::string_view cut(std::string_view text) {
  return text.substr(0, maxTextLength);
}

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// Exactly dateLength characters from start, or nothing: a shorter piece would compare as a
// prefix and land in ranges it does not belong to.
std::optional<std::string_view> dateAt(std::string_view text, std::size_t start) {
  if (start > text.size() || text.size() - start < dateLength) {
    return std::nullopt;
  }
  return text.substr(start, dateLength);
}

} // namespace

std::optional<std::string_view> entryDate(std::string_view entry, ListingMode mode) {
  const std::string_view text = cut(entry);
  const std::size_t root = text.find(cardRoot);
  if (root == std::string_view::npos) {
    return std::nullopt;
  }
  const bool isSnapshot = contains(text, snapshotMark);
  if (mode == ListingMode::Jpg && isSnapshot) {
    const std::size_t channel = text.find(channelMark);
    if (channel == std::string_view::npos) {
      return std::nullopt;
    }
    return dateAt(text, channel + channelDateOffset);
  }
  if (mode == ListingMode::Avi && !isSnapshot) {
    return dateAt(text, root + cardRoot.size());
  }
  return std::nullopt;
}

std::size_t applyDateRange(const TextList& entries, Ticks& ticks, ListingMode mode,
                           std::string_view fromText, std::string_view toText) {
  const std::string_view from = cut(fromText);
  const std::string_view to = cut(toText);
  // string_view compares with char_traits<char>, whose order is that of unsigned bytes.
  const std::size_t count = std::min(entries.size(), ticks.size());
  std::size_t inRange = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::optional<std::string_view> date = entryDate(entries[i], mode);
    if (date && from <= *date && *date <= to) {
      ticks[i] = 1;
      ++inRange;
    }
  }
  return inRange;
}

DatePair afterFromChanged(DatePair dates) {
  if (dates.to < dates.from) {
    dates.to = dates.from;
  }
  return dates;
}

DatePair afterToChanged(DatePair dates) {
  if (dates.to < dates.from) {
    dates.from = dates.to;
  }
  return dates;
}

} // namespace sdcb
