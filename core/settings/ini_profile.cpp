#include "core/settings/ini_profile.h"

#include <utility>

namespace sdcb {
namespace {

// One line of the file: [begin, contentEnd) is its text, [contentEnd, end) its ending.
struct Line {
  std::size_t begin = 0;
  std::size_t contentEnd = 0;
  std::size_t end = 0;
};

Line lineAt(std::string_view bytes, std::size_t begin) {
  const char* const data = bytes.data();
  const std::size_t size = bytes.size();
  std::size_t at = begin;
  while (at < size && data[at] != '\n' && data[at] != '\r')
    ++at;
  Line line{begin, at, at};
  if (line.end < size && data[line.end] == '\r') ++line.end;
  if (line.end < size && data[line.end] == '\n') ++line.end;
  return line;
}

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back()))
    text.remove_suffix(1);
  return text;
}

char asciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  return true;
}

// The name of a "[name]" header line, or nullopt for any other line.
std::optional<std::string_view> headerName(std::string_view text) {
  if (text.empty() || text.front() != '[') return std::nullopt;
  const auto close = text.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return trimmed(text.substr(1, close - 1));
}

bool isUtf8Continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::size_t utf8SequenceLength(char lead) {
  const auto byte = static_cast<unsigned char>(lead);
  if ((byte & 0xE0) == 0xC0) return 2;
  if ((byte & 0xF0) == 0xE0) return 3;
  if ((byte & 0xF8) == 0xF0) return 4;
  return 1;
}

// Cuts a long value, backing off so that a UTF-8 character is never split in two.
std::string_view cutValue(std::string_view value) {
  const std::size_t limit = IniProfile::kMaxValueLength;
  if (value.size() <= limit) return value;
  if (isUtf8Continuation(value[limit])) {
    for (std::size_t lead = limit; lead > 0 && limit - lead < 3;) {
      --lead;
      if (!isUtf8Continuation(value[lead])) {
        if (lead + utf8SequenceLength(value[lead]) > limit) return value.substr(0, lead);
        break;
      }
    }
  }
  return value.substr(0, limit);
}

struct Lookup {
  std::optional<Line> keyLine;     // the first line of the key
  std::string_view keyText;        // the key as that line spells it
  std::optional<Line> insertAfter; // last non-blank line of the first section of that name
};

// One pass over the file; stops at the first line of the key.
Lookup find(const std::string& bytes, std::string_view section, std::string_view key) {
  Lookup result;
  bool inSection = false;
  bool inFirstSection = false;
  for (std::size_t pos = 0; pos < bytes.size();) {
    const Line line = lineAt(bytes, pos);
    pos = line.end;
    const auto text =
        trimmed(std::string_view(bytes).substr(line.begin, line.contentEnd - line.begin));
    if (const auto name = headerName(text)) {
      inSection = sameName(*name, section);
      inFirstSection = inSection && !result.insertAfter;
      if (inFirstSection) result.insertAfter = line;
      continue;
    }
    if (!inSection) continue;
    if (inFirstSection && !text.empty()) result.insertAfter = line;
    const auto equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    const auto lineKey = trimmed(text.substr(0, equals));
    if (sameName(lineKey, key)) {
      result.keyLine = line;
      result.keyText = lineKey;
      return result;
    }
  }
  return result;
}

// The ending of the file's first line, used for every line a write adds.
std::string_view newLineEnding(const std::string& bytes) {
  const Line first = lineAt(bytes, 0);
  if (first.end == first.contentEnd) return "\n";
  return std::string_view(bytes).substr(first.contentEnd, first.end - first.contentEnd);
}

std::string withoutLineBreaks(std::string_view value) {
  std::string result(value);
  for (char& c : result)
    if (c == '\r' || c == '\n') c = ' ';
  return result;
}

} // namespace

IniProfile::IniProfile(std::string bytes) : m_bytes(std::move(bytes)) {}

std::optional<std::string> IniProfile::read(std::string_view section, std::string_view key) const {
  const Lookup lookup = find(m_bytes, section, key);
  if (!lookup.keyLine) return std::nullopt;
  const Line& line = *lookup.keyLine;
  const auto text = std::string_view(m_bytes).substr(line.begin, line.contentEnd - line.begin);
  return std::string(cutValue(trimmed(text.substr(text.find('=') + 1))));
}

void IniProfile::write(std::string_view section, std::string_view key, std::string_view value) {
  const Lookup lookup = find(m_bytes, section, key);
  const std::string cleanValue = withoutLineBreaks(value);
  if (lookup.keyLine) {
    const Line& line = *lookup.keyLine;
    std::string text;
    text.append(lookup.keyText).append("=").append(cleanValue);
    m_bytes.replace(line.begin, line.contentEnd - line.begin, text);
    return;
  }

  const std::string eol(newLineEnding(m_bytes));
  std::string added;
  std::size_t at = m_bytes.size();
  if (lookup.insertAfter) {
    at = lookup.insertAfter->end;
    if (lookup.insertAfter->end == lookup.insertAfter->contentEnd)
      added += eol; // the section's last line was the file's last, without an ending
  } else {
    if (!m_bytes.empty() && m_bytes.back() != '\n' && m_bytes.back() != '\r') added += eol;
    added.append("[").append(section).append("]").append(eol);
  }
  added.append(key).append("=").append(cleanValue).append(eol);
  // A lone CR before an LF-ended empty line would fuse with it into one CR LF ending.
  if (at < m_bytes.size() && m_bytes[at] == '\n' && added.back() == '\r') added += '\n';
  m_bytes.insert(at, added);
}

} // namespace sdcb
