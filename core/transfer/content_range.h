#pragma once
// Whether a partial answer continues a download where it stopped. Plain rules, without Qt, so
// that they can be tested alone.
#include <cstdint>
#include <string_view>

namespace sdcb {

// True when a 206 answer's Content-Range header ("bytes FIRST-LAST/TOTAL") says that it holds
// the file from byte `from` to its end and that the file still has the length `total` it had
// when the download began; a changed length means another file under the same name (a recording
// that went on), whose bytes must not be joined to the old ones.
bool continuesAt(std::string_view contentRange, std::uint64_t from, std::uint64_t total);

// What tells one version of a file from another: its ETag and Last-Modified headers, as sent
// (empty when not sent).
struct FileVersion {
  std::string_view etag;
  std::string_view lastModified;
};

// False when a partial answer names another version than the answer the download began with: an
// ETag or a Last-Modified date that both answers carry and that differs. A server that ignores
// If-Range sends the rest of whatever it has now, and two versions must never be joined.
bool sameVersion(FileVersion first, FileVersion part);

} // namespace sdcb
