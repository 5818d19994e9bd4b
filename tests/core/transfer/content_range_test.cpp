#include "core/transfer/content_range.h"

#include <gtest/gtest.h>

namespace sdcb {
namespace {

TEST(ContinuesAt, OnlyTheRestOfTheSameFileContinuesADownload) {
  const struct {
    const char* header;
    std::uint64_t from;
    std::uint64_t total;
    bool continues;
  } cases[] = {
      {"bytes 1000-4999/5000", 1000, 5000, true},
      {"bytes 1000-4999/5000  ", 1000, 5000, true},
      {"bytes 4999-4999/5000", 4999, 5000, true},
      // Another start: bytes would be missing or doubled.
      {"bytes 0-4999/5000", 1000, 5000, false},
      {"bytes 1001-4999/5000", 1000, 5000, false},
      // The file grew or shrank since the download began.
      {"bytes 1000-5999/6000", 1000, 5000, false},
      {"bytes 1000-3999/4000", 1000, 5000, false},
      // Not up to the end: the rest would be missing.
      {"bytes 1000-1999/5000", 1000, 5000, false},
      // Malformed, another unit, an unknown length, overflow.
      {"", 1000, 5000, false},
      {"bytes */5000", 1000, 5000, false},
      {"bytes 1000-4999/*", 1000, 5000, false},
      {"items 1000-4999/5000", 1000, 5000, false},
      {"bytes 1000-4999", 1000, 5000, false},
      {"bytes -1000-4999/5000", 1000, 5000, false},
      {"bytes +1000-4999/5000", 1000, 5000, false},
      {"bytes 1000 -4999/5000", 1000, 5000, false},
      {"bytes 1000-4999/5000x", 1000, 5000, false},
      {"bytes 1000-99999999999999999999/5000", 1000, 5000, false},
      {"bytes 0--1/0", 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    EXPECT_EQ(continuesAt(c.header, c.from, c.total), c.continues);
  }
}

TEST(SameVersion, OnlyATagOrDateThatBothAnswersCarryAndThatDiffersTellsAnotherVersion) {
  const struct {
    FileVersion first, part;
    bool same;
  } cases[] = {
      {{"\"v1\"", ""}, {"\"v1\"", ""}, true},
      {{"\"v1\"", ""}, {"\"v2\"", ""}, false},
      {{"\"v1\"", "Fri, 11 Dec 2026 06:00:00 GMT"},
       {"\"v1\"", "Sat, 12 Dec 2026 06:00:00 GMT"},
       false},
      {{"", "Fri, 11 Dec 2026 06:00:00 GMT"}, {"", "Sat, 12 Dec 2026 06:00:00 GMT"}, false},
      {{"W/\"v1\"", ""}, {"W/\"v2\"", ""}, false},
      // What only one answer carries tells nothing; the length is checked all the same.
      {{"\"v1\"", ""}, {"", ""}, true},
      {{"", ""}, {"\"v2\"", "Sat, 12 Dec 2026 06:00:00 GMT"}, true},
      {{"", ""}, {"", ""}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.first.etag) + " " + std::string(c.part.etag));
    EXPECT_EQ(sameVersion(c.first, c.part), c.same);
  }
}

} // namespace
} // namespace sdcb
