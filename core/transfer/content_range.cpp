#include "core/transfer/content_range.h"

#include <charconv>

namespace sdcb {

namespace {

// Reads decimal digits at the front of text up to stop; false when there are none, or anything
// else is there, or the number does not fit.
bool readNumber(std::string_view& text, char stop, std::uint64_t& out) {
  const std::size_t end = stop == '\0' ? text.size() : text.find(stop);
  if (end == std::string_view::npos || end == 0) return false;
  const char* first = text.data();
  const auto [ptr, error] = std::from_chars(first, first + end, out);
  if (error != std::errc() || ptr != first + end) return false;
  text.remove_prefix(stop == '\0' ? end : end + 1);
  return true;
}

} // namespace

bool continuesAt(std::string_view contentRange, std::uint64_t from, std::uint64_t total) {
  while (!contentRange.empty() && (contentRange.back() == ' ' || contentRange.back() == '\t'))
    contentRange.remove_suffix(1);
  constexpr std::string_view kUnit = "bytes ";
  if (!contentRange.starts_with(kUnit)) return false;
  contentRange.remove_prefix(kUnit.size());
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  std::uint64_t length = 0;
  if (!readNumber(contentRange, '-', first) || !readNumber(contentRange, '/', last) ||
      !readNumber(contentRange, '\0', length))
    return false;
  return first == from && length == total && total > 0 && last == total - 1;
}

bool sameVersion(FileVersion first, FileVersion part) {
  const auto differs = [](std::string_view a, std::string_view b) {
    return !a.empty() && !b.empty() && a != b;
  };
  return !differs(first.etag, part.etag) && !differs(first.lastModified, part.lastModified);
}

} // namespace sdcb
