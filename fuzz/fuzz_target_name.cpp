// Download target names and the names handed out within one copy. Input lines: the extension
// required ("" for none), the entry's address, the name asked for ("" for the one in the
// address), then more names asked for within the same copy.
#include "check.h"

#include "core/transfer/name_encoding.h"
#include "core/transfer/target_name.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

using namespace sdcb;
using sdcb::fuzz::takeLine;

namespace {

bool isControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

bool endsWithAnyCase(std::string_view text, std::string_view ending) {
  if (text.size() < ending.size()) return false;
  return std::equal(
      ending.begin(), ending.end(), text.end() - std::ptrdiff_t(ending.size()), [](char a, char b) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(a) == lower(b);
      });
}

std::string lowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return lower;
}

// What a name that is written into the download folder must never be.
void checkSafe(std::string_view name, std::string_view extension) {
  FUZZ_CHECK(!name.empty() && name != "." && name != "..");
  FUZZ_CHECK(name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos);
  FUZZ_CHECK(std::none_of(name.begin(), name.end(), isControl));
  FUZZ_CHECK(!holdsInvisibleCharacter(name));
  FUZZ_CHECK(name.front() != '.');
  FUZZ_CHECK(name.size() <= kMaxNameBytes);
  FUZZ_CHECK(endsWithAnyCase(name, extension));
}

void checkTarget(std::string_view address, std::string_view asked, std::string_view extension) {
  const TargetName target = targetName(address, asked, extension);
  FUZZ_CHECK(target.name.empty() != target.error.empty());
  // The message quotes what it refuses with control characters written out (the extension is
  // the program's own).
  if (std::none_of(extension.begin(), extension.end(), isControl))
    FUZZ_CHECK(std::none_of(target.error.begin(), target.error.end(), isControl));
  if (target.name.empty()) return;
  checkSafe(target.name, extension);
  if (!asked.empty()) {
    FUZZ_CHECK(target.name == asked);
  } else {
    FUZZ_CHECK(target.name == nameInAddress(address));
    FUZZ_CHECK(isValidUtf8(target.name));
  }
}

void checkEncoding(std::string_view bytes) {
  const std::string name = decodeName(bytes);
  FUZZ_CHECK(isValidUtf8(name));
  if (isValidUtf8(bytes))
    FUZZ_CHECK(name == bytes);
  else
    FUZZ_CHECK(name.size() > bytes.size());
  const std::string printable = visibleText(bytes);
  FUZZ_CHECK(isValidUtf8(printable));
  FUZZ_CHECK(std::none_of(printable.begin(), printable.end(), isControl));
  FUZZ_CHECK(!holdsInvisibleCharacter(printable));
  // The server is asked for exactly these bytes, in an address of plain characters.
  const std::string encoded = percentEncodePath(bytes);
  FUZZ_CHECK(percentDecode(encoded) == bytes);
  FUZZ_CHECK(std::none_of(encoded.begin(), encoded.end(), [](char c) {
    return isControl(c) || static_cast<unsigned char>(c) >= 0x80 || c == ' ' || c == '#' ||
           c == '?';
  }));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::string_view extension = takeLine(rest);
  const std::string_view address = takeLine(rest);
  const std::string_view asked = takeLine(rest);
  checkTarget(address, asked, extension);
  checkTarget(address, {}, extension);
  checkEncoding(address);

  // Within one copy: every accepted name is handed out once (names that differ only in letter
  // case count as one), as itself while it is free, and what is handed out is as safe a name as
  // the one asked for. The downloader requires an
  // extension of one dot and letters (or none), which a number before it keeps.
  const bool plainExtension = extension.size() > 1 && extension[0] == '.' &&
                              std::all_of(extension.begin() + 1, extension.end(),
                                          [](unsigned char c) { return std::isalnum(c) != 0; });
  const std::string_view ending = plainExtension ? extension : std::string_view();
  NameReservations names;
  std::set<std::string> given;
  for (std::string_view line = asked;; line = takeLine(rest)) {
    const TargetName target = targetName(address, line, ending);
    if (!target.name.empty()) {
      const bool free = !given.contains(lowerAscii(target.name));
      const std::string name = names.reserve(target.name);
      FUZZ_CHECK(given.insert(lowerAscii(name)).second);
      if (free) FUZZ_CHECK(name == target.name);
      checkSafe(name, ending);
    }
    if (rest.empty()) break;
  }
  return 0;
}
