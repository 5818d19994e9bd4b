#include "core/transfer/target_name.h"

#include "core/settings/path_delimiter.h"
#include "core/transfer/name_encoding.h"

#include <algorithm>

namespace sdcb {

namespace {

std::string_view afterLast(std::string_view text, char separator) {
  const std::size_t pos = text.rfind(separator);
  return pos == std::string_view::npos ? text : text.substr(pos + 1);
}

// The text in quotes, invisible characters written out so that the message reads as the bytes
// say.
std::string quoted(std::string_view text) {
  std::string out(1, '"');
  out += visibleText(text);
  out += '"';
  return out;
}

char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

std::string lowerAscii(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return lowerAscii(c); });
  return lower;
}

bool endsWithAnyCase(std::string_view text, std::string_view ending) {
  if (text.size() < ending.size()) return false;
  const std::string_view tail = text.substr(text.size() - ending.size());
  for (std::size_t i = 0; i < ending.size(); ++i) {
    if (lowerAscii(tail[i]) != lowerAscii(ending[i])) return false;
  }
  return true;
}

// Windows opens a device for these names, whatever follows the first dot: "con.avi" is the
// console. A name that is harmless elsewhere yet cannot be a file on Windows is no card's name
// either, so the rule holds everywhere.
bool isReservedDeviceName(std::string_view name) {
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ')
    base.remove_suffix(1);
  const std::string lower = lowerAscii(base);
  if (lower == "con" || lower == "prn" || lower == "aux" || lower == "nul") return true;
  if (lower.size() < 4 || (lower.compare(0, 3, "com") != 0 && lower.compare(0, 3, "lpt") != 0))
    return false;
  const std::string_view number = std::string_view(lower).substr(3);
  // COM1 to COM9 and LPT1 to LPT9, and with the superscript digits one to three.
  return (number.size() == 1 && number[0] >= '1' && number[0] <= '9') || number == "\xC2\xB9" ||
         number == "\xC2\xB2" || number == "\xC2\xB3";
}

// Why name cannot be written inside the download folder, or an empty text when it can.
std::string refusal(std::string_view name, std::string_view requiredExtension) {
  if (name.empty()) {
    return "no file name";
  }
  if (name == "." || name == "..") {
    return "the file name " + quoted(name) + " names a folder, not a file";
  }
  if (name.find('\0') != std::string_view::npos) {
    return "the file name holds a NUL character";
  }
  if (name.find_first_of("/\\") != std::string_view::npos) {
    return "the file name " + quoted(name) + " holds a path separator";
  }
  if (holdsInvisibleCharacter(name)) {
    // A name that reads otherwise than it is written ("clip\u202Eiva.jpg") is no card's name.
    return "the file name " + quoted(name) + " holds a control or invisible character";
  }
  if (name.front() == '.') {
    return "the file name " + quoted(name) + " starts with a dot";
  }
  if (kWindowsNameCharacters && name.find_first_of("<>:\"|?*") != std::string_view::npos) {
    return "the file name " + quoted(name) + " holds a character Windows does not allow in names";
  }
  if (name.back() == '.' || name.back() == ' ') {
    // Windows drops it, so the file would get another name than the one checked here.
    return "the file name " + quoted(name) + " ends with a dot or a space";
  }
  if (isReservedDeviceName(name)) {
    return "the file name " + quoted(name) + " is the name of a device on Windows";
  }
  if (name.size() > kMaxNameBytes) {
    return "the file name is longer than " + std::to_string(kMaxNameBytes) + " bytes";
  }
  if (!endsWithAnyCase(name, requiredExtension)) {
    return "the file name " + quoted(name) + " does not end in " + std::string(requiredExtension);
  }
  return {};
}

// The text cut to at most limit bytes, never within a UTF-8 character.
std::string_view shortened(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  while (limit > 0 && (static_cast<unsigned char>(text[limit]) & 0xC0) == 0x80)
    --limit;
  return text.substr(0, limit);
}

} // namespace

std::string lastSegment(std::string_view address) {
  return std::string(afterLast(afterLast(address, '/'), '\\'));
}

std::string nameInAddress(std::string_view address) {
  return decodeName(lastSegment(percentDecode(address)));
}

TargetName targetName(std::string_view address, std::string_view targetFilename,
                      std::string_view requiredExtension) {
  const bool fromAddress = targetFilename.empty();
  std::string name = fromAddress ? nameInAddress(address) : std::string(targetFilename);
  std::string why = refusal(name, requiredExtension);
  if (why.empty()) {
    return {std::move(name), {}};
  }
  if (fromAddress) {
    why += " in the address " + quoted(address);
  }
  return {{}, std::move(why)};
}

std::string targetPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && path.back() != '/') {
    path += '/';
  }
  path += name;
  return path;
}

std::vector<std::string> sharedNames(const TextList& entries) {
  std::unordered_map<std::string, int> counts;
  counts.reserve(entries.size());
  std::vector<std::string> shared;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::string name = lowerAscii(lastSegment(entries[i]));
    if (++counts[name] == 2) shared.push_back(std::move(name));
  }
  return shared;
}

void NameReservations::hold(std::string_view name) {
  m_taken.insert(lowerAscii(name));
}

bool NameReservations::taken(std::string_view name) const {
  return m_taken.count(lowerAscii(name)) > 0;
}

std::string NameReservations::reserve(std::string_view name) {
  std::string candidate(name);
  if (m_taken.insert(lowerAscii(candidate)).second) {
    return candidate;
  }
  // The extension starts at the last dot that is not the name's first character; one too long
  // to leave room for a number counts as part of the stem.
  const std::size_t dot = name.rfind('.');
  const bool hasExtension =
      dot != std::string_view::npos && dot != 0 && name.size() - dot < kMaxNameBytes / 2;
  const std::string_view stem = hasExtension ? name.substr(0, dot) : name;
  const std::string_view extension = hasExtension ? name.substr(dot) : std::string_view{};
  // Counting on from the last number given for this name keeps many equal names linear.
  const auto next = m_nextNumber.try_emplace(lowerAscii(name), 2u).first;
  for (;; ++next->second) {
    const std::string number = " (" + std::to_string(next->second) + ")";
    candidate = std::string(shortened(stem, kMaxNameBytes - number.size() - extension.size())) +
                number + std::string(extension);
    if (m_taken.insert(lowerAscii(candidate)).second) {
      ++next->second;
      return candidate;
    }
  }
}

} // namespace sdcb
