// The storage page split into lines, and the listing parser over it in both modes with every
// choice of cameras. The input is the page as the server sends it.
#include "check.h"

#include "core/listing/listing_parser.h"
#include "core/listing/page_lines.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace sdcb;
using sdcb::fuzz::isLineBreak;
using sdcb::fuzz::within;

namespace {

constexpr std::string_view kMnt = "/mnt/";

// The bytes between the end of one line and the start of the next (or the end of the body):
// the rest of a line that was cut, then one line ending (none only at the very end).
void checkGap(std::string_view gap, bool cut, bool last) {
  std::size_t i = 0;
  if (cut)
    while (i < gap.size() && !isLineBreak(gap[i]))
      ++i;
  const std::string_view ending = gap.substr(i);
  FUZZ_CHECK(ending == "\r\n" || ending == "\n" || ending == "\r" || (last && ending.empty()));
}

void checkBody(std::string_view page, std::string_view body) {
  const std::size_t end = page.find_first_of("\r\n");
  if (body.empty()) {
    // No second line: nothing after the first line end, or no line end at all.
    FUZZ_CHECK(end == std::string_view::npos || page.substr(end) == "\r\n" ||
               page.substr(end).size() == 1);
    return;
  }
  FUZZ_CHECK(within(body, page) && body.data() + body.size() == page.data() + page.size());
  const std::string_view first = page.substr(0, page.size() - body.size());
  if (end == std::string_view::npos) {
    FUZZ_CHECK(body.empty());
    return;
  }
  // The first line and exactly one line ending are dropped.
  FUZZ_CHECK(first.find_first_of("\r\n") == end);
  checkGap(first.substr(end), false, false);
}

std::vector<std::string_view> checkLines(std::string_view page, std::string_view body) {
  std::vector<std::string_view> lines;
  PageLineReader reader(body);
  for (std::string_view line; reader.next(line);)
    lines.push_back(line);
  FUZZ_CHECK(lines.empty() == body.empty());
  const char* expected = body.data(); // where the next line must start
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    FUZZ_CHECK(within(line, body));
    FUZZ_CHECK(line.data() == expected);
    FUZZ_CHECK(line.size() <= kMaxPageLineLength);
    FUZZ_CHECK(line.find_first_of("\r\n") == std::string_view::npos);
    const char* gapEnd = i + 1 < lines.size() ? lines[i + 1].data() : body.data() + body.size();
    const char* lineEnd = line.data() + line.size();
    checkGap(std::string_view(lineEnd, std::size_t(gapEnd - lineEnd)),
             line.size() == kMaxPageLineLength, i + 1 == lines.size());
    expected = gapEnd;
  }

  // The same lines through the whole-page helper.
  const std::vector<std::string_view> whole = pageLines(page);
  FUZZ_CHECK(whole.size() == lines.size());
  for (std::size_t i = 0; i < whole.size(); ++i)
    FUZZ_CHECK(whole[i].data() == lines[i].data() && whole[i].size() == lines[i].size());

  // Skipping empty lines gives the non-empty lines, the same views in the same order.
  PageLineReader skipping(body);
  std::size_t at = 0;
  for (std::string_view line; skipping.nextNonEmpty(line);) {
    while (at < lines.size() && lines[at].empty())
      ++at;
    FUZZ_CHECK(at < lines.size());
    FUZZ_CHECK(line.data() == lines[at].data() && line.size() == lines[at].size());
    ++at;
  }
  while (at < lines.size() && lines[at].empty())
    ++at;
  FUZZ_CHECK(at == lines.size());
  return lines;
}

bool isSubsequence(const TextList& part, const TextList& whole) {
  std::size_t j = 0;
  for (std::size_t i = 0; i < part.size(); ++i) {
    while (j < whole.size() && whole[j] != part[i])
      ++j;
    if (j == whole.size()) return false;
    ++j;
  }
  return true;
}

std::array<bool, 4> camerasOf(unsigned mask) {
  return {(mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0};
}

void checkParser(std::string_view body, const std::vector<std::string_view>& lines,
                 ListingMode mode) {
  const std::size_t cut = mode == ListingMode::Avi ? kAviEntryLength : kJpgEntryLength;
  std::array<ListingResult, 16> byMask;
  for (unsigned mask = 0; mask < 16; ++mask)
    byMask[mask] = parseListing(body, mode, camerasOf(mask), false, "label");
  const ListingResult& all = byMask[15];

  // Every entry is the cut of a line from its "/mnt/", in page order.
  std::size_t at = 0;
  for (const std::string_view entry : all.entries) {
    FUZZ_CHECK(entry.starts_with(kMnt));
    FUZZ_CHECK(entry.size() <= cut);
    bool found = false;
    for (; !found && at < lines.size(); ++at) {
      const std::size_t mnt = lines[at].find(kMnt);
      found = mnt != std::string_view::npos && lines[at].substr(mnt, cut) == entry;
    }
    FUZZ_CHECK(found);
  }
  FUZZ_CHECK(all.entries.size() <= lines.size());

  // The camera's number is read before the choice is looked at, so a character that is no digit
  // stops the pass at the same line whatever the choice: every choice ends alike, and a choice's
  // entries are those of its single cameras, each list in page order within the whole.
  FUZZ_CHECK(byMask[0].entries.empty());
  for (unsigned mask = 0; mask < 16; ++mask) {
    const ListingResult& result = byMask[mask];
    FUZZ_CHECK(result.error == all.error);
    FUZZ_CHECK(result.label == "label");
    FUZZ_CHECK(isSubsequence(result.entries, all.entries));
    std::size_t sum = 0;
    for (unsigned camera = 0; camera < 4; ++camera) {
      if ((mask & (1u << camera)) == 0) continue;
      sum += byMask[1u << camera].entries.size();
      FUZZ_CHECK(isSubsequence(byMask[1u << camera].entries, result.entries));
    }
    FUZZ_CHECK(result.entries.size() == sum);
  }
  if (!all.error.empty()) {
    const std::string_view error = all.error;
    constexpr std::string_view tail = "' is not a valid integer value";
    FUZZ_CHECK(error.ends_with(tail) && error.front() == '\'');
    const std::string_view text = error.substr(1, error.size() - 1 - tail.size());
    FUZZ_CHECK(text.size() <= 1 && (text.empty() || text[0] < '0' || text[0] > '9'));
  }

  // The storage rule only builds the label: the entries and the stop stay the same, and the label
  // stays within one page line.
  for (const std::string& start : {std::string(), std::string("label")}) {
    const ListingResult withLabel = parseListing(body, mode, camerasOf(15), true, start);
    FUZZ_CHECK(withLabel.entries == all.entries);
    FUZZ_CHECK(withLabel.error == all.error);
    FUZZ_CHECK(withLabel.label.size() <= kMaxPageLineLength);
    const bool storageWords = body.find("storage.capacity") != std::string_view::npos ||
                              body.find("storage.freespace") != std::string_view::npos;
    if (!storageWords) FUZZ_CHECK(withLabel.label == start);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view page(reinterpret_cast<const char*>(data), size);
  const std::string_view body = pageBody(page);
  checkBody(page, body);
  const std::vector<std::string_view> lines = checkLines(page, body);
  checkParser(body, lines, ListingMode::Avi);
  checkParser(body, lines, ListingMode::Jpg);
  return 0;
}
