// The settings file as the window uses it: read every key at start-up, let the user change some
// text values, write every key at close, and start and close once more. The input is the file;
// its last byte also chooses which text values the user changes, and to what.
#include "check.h"

#include "core/settings/date_text.h"
#include "core/settings/ini_profile.h"
#include "core/settings/settings_rules.h"
#include "core/transfer/name_encoding.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace sdcb;
using sdcb::fuzz::isLineBreak;

namespace {

constexpr std::size_t kKeys = kSettingsKeys.size();
constexpr std::size_t kMax = IniProfile::kMaxValueLength;

struct Line {
  std::string_view text;
  std::string_view ending;
};

// The file's lines with their endings: CR LF, LF or CR.
std::vector<Line> linesOf(std::string_view bytes) {
  std::vector<Line> lines;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = at;
    while (end < bytes.size() && !isLineBreak(bytes[end]))
      ++end;
    std::size_t next = end;
    if (next < bytes.size() && bytes[next] == '\r') ++next;
    if (next < bytes.size() && bytes[next] == '\n') ++next;
    lines.push_back({bytes.substr(at, end - at), bytes.substr(end, next - end)});
    at = next;
  }
  return lines;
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

bool sameName(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

// The key of a "key=value" line.
std::string_view keyOf(std::string_view text) {
  return trimmed(text.substr(0, text.find('=')));
}

// What reading gives back for a value that was written.
std::string expectedRead(std::string_view written) {
  std::string value(written);
  std::replace_if(value.begin(), value.end(), isLineBreak, ' ');
  return std::string(trimmed(value));
}

void checkReadBack(const std::string& read, std::string_view written) {
  const std::string expected = expectedRead(written);
  if (expected.size() <= kMax) {
    FUZZ_CHECK(read == expected);
  } else {
    // Cut, at most three bytes early so that no UTF-8 character is split.
    FUZZ_CHECK(read.size() <= kMax && read.size() + 3 >= kMax);
    FUZZ_CHECK(std::string_view(expected).starts_with(read));
  }
}

// One key written: every line the write does not own stays byte for byte, ending included (a
// last line without one may gain one); the key reads back as written; no other key changes.
// values holds what every key reads as before the write, and after it.
using Values = std::array<std::optional<std::string>, kKeys>;

Values readAll(const IniProfile& profile) {
  Values values;
  for (std::size_t k = 0; k < kKeys; ++k)
    values[k] = profile.read(kSettingsSection, kSettingsKeys[k].name);
  return values;
}

void writeKey(IniProfile& profile, std::size_t index, const std::string& value, Values& values) {
  const SettingsKey& key = kSettingsKeys[index];
  const std::string before = profile.bytes();
  profile.write(kSettingsSection, key.name, value);

  const std::vector<Line> old = linesOf(before);
  const std::vector<Line> now = linesOf(profile.bytes());
  FUZZ_CHECK(now.size() >= old.size());
  if (now.size() == old.size()) {
    // In place: one line, the key's own, with its ending and its key as spelled.
    std::size_t changed = 0;
    for (std::size_t i = 0; i < old.size(); ++i) {
      if (old[i].text == now[i].text && old[i].ending == now[i].ending) continue;
      ++changed;
      FUZZ_CHECK(old[i].ending == now[i].ending);
      FUZZ_CHECK(sameName(keyOf(old[i].text), key.name));
      FUZZ_CHECK(keyOf(now[i].text) == keyOf(old[i].text));
    }
    FUZZ_CHECK(changed <= 1);
  } else {
    // Added: the old lines in order, with the section's header and the key's line among them.
    std::size_t j = 0;
    for (std::size_t i = 0; i < old.size(); ++i) {
      const bool openEnd = i + 1 == old.size() && old[i].ending.empty();
      for (;; ++j) {
        FUZZ_CHECK(j < now.size());
        if (now[j].text == old[i].text && (openEnd || now[j].ending == old[i].ending)) break;
        FUZZ_CHECK(now[j].text == "[" + std::string(kSettingsSection) + "]" ||
                   keyOf(now[j].text) == key.name);
      }
      ++j;
    }
    for (; j < now.size(); ++j)
      FUZZ_CHECK(now[j].text == "[" + std::string(kSettingsSection) + "]" ||
                 keyOf(now[j].text) == key.name);
  }

  const Values after = readAll(profile);
  FUZZ_CHECK(after[index].has_value());
  checkReadBack(*after[index], value);
  for (std::size_t k = 0; k < kKeys; ++k)
    if (k != index) FUZZ_CHECK(after[k] == values[k]);
  values = after;
}

// What start-up shows for every key, checked against the key's type.
struct Shown {
  std::array<std::string, kKeys> values;
  std::array<SettingsText, kKeys> texts; // text keys only
};

Shown start(const IniProfile& profile) {
  Shown shown;
  for (std::size_t k = 0; k < kKeys; ++k) {
    const SettingsKey& key = kSettingsKeys[k];
    const std::optional<std::string> value = profile.read(kSettingsSection, key.name);
    if (value) {
      FUZZ_CHECK(value->size() <= kMax);
      FUZZ_CHECK(value->find_first_of("\r\n") == std::string::npos);
      FUZZ_CHECK(trimmed(*value) == *value);
    }
    const std::string& text = shown.values[k] = shownValue(key, value);
    switch (key.type) {
    case KeyType::Text: {
      FUZZ_CHECK(text == value.value_or(std::string(key.defaultValue)));
      shown.texts[k] = readSettingsText(text);
      FUZZ_CHECK(shown.texts[k].bytes == text);
      FUZZ_CHECK(isValidUtf8(shown.texts[k].text));
      if (isValidUtf8(text)) FUZZ_CHECK(shown.texts[k].text == text);
      break;
    }
    case KeyType::Boolean:
      FUZZ_CHECK(text == "0" || text == "1");
      break;
    case KeyType::Integer: {
      const auto days = parseProfileNumber(text);
      FUZZ_CHECK(days && *days >= 1 && *days <= 365 && writeInteger(*days) == text);
      break;
    }
    case KeyType::Date: {
      const auto day = parseDateText(text);
      FUZZ_CHECK(day && formatDateText(*day) == text);
      break;
    }
    }
  }
  return shown;
}

// Start-up and close again, the user changing nothing; each write checked when asked.
void saveUnchanged(IniProfile& profile, bool checked) {
  const Shown shown = start(profile);
  Values values = readAll(profile);
  for (std::size_t k = 0; k < kKeys; ++k) {
    const std::string value = kSettingsKeys[k].type == KeyType::Text
                                  ? settingsTextToWrite(shown.texts[k], shown.texts[k].text)
                                  : shown.values[k];
    if (checked)
      writeKey(profile, k, value, values);
    else
      profile.write(kSettingsSection, kSettingsKeys[k].name, value);
  }
}

// Texts a user may type (the window's texts are always UTF-8).
std::string typed(unsigned choice) {
  switch (choice % 5) {
  case 0:
    return {};
  case 1:
    return " padded\t";
  case 2:
    return "M\xC3\xBCller";
  case 3:
    return std::string(1100, 'x') + "\xC3\xA4"; // longer than a value is read
  default: {
    std::string many;
    for (int i = 0; i < 1100; ++i)
      many += "\xC3\xA4";
    return many;
  }
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file(reinterpret_cast<const char*>(data), size);
  const unsigned plan = size == 0 ? 0 : data[size - 1];

  // Start-up, the user's changes, close.
  IniProfile profile(file);
  const Shown first = start(profile);
  std::array<std::string, kKeys> written;
  std::array<bool, kKeys> edited{};
  unsigned textIndex = 0;
  for (std::size_t k = 0; k < kKeys; ++k) {
    const SettingsKey& key = kSettingsKeys[k];
    written[k] = first.values[k];
    if (key.type != KeyType::Text) continue;
    edited[k] = (plan >> textIndex++) & 1;
    const SettingsText& read = first.texts[k];
    const std::string control = edited[k] ? typed(plan >> 4) : read.text;
    written[k] = settingsTextToWrite(read, control);
    // Typing the very text the window shows is no change: the bytes read are kept, so that a
    // value in another encoding stays in it. Any other text is saved as typed.
    if (edited[k]) FUZZ_CHECK(written[k] == (control == read.text ? read.bytes : control));
  }
  Values values = readAll(profile);
  for (std::size_t k = 0; k < kKeys; ++k)
    writeKey(profile, k, written[k], values);

  // The next start shows what was saved: a value the user left alone is the same bytes, so a
  // value in another encoding keeps its length and is not cut the next time.
  const IniProfile saved = profile;
  const Shown second = start(saved);
  for (std::size_t k = 0; k < kKeys; ++k) {
    if (edited[k])
      checkReadBack(second.values[k], written[k]);
    else
      FUZZ_CHECK(second.values[k] == first.values[k]);
  }

  // A second save of an unchanged file changes no byte, unless a value was typed that reads
  // back otherwise (surrounding blanks, line breaks, beyond the length read): that one is
  // saved as read, and from then on nothing changes.
  bool readsBackAsTyped = true;
  for (std::size_t k = 0; k < kKeys; ++k)
    if (edited[k] && (expectedRead(written[k]) != written[k] || written[k].size() > kMax))
      readsBackAsTyped = false;
  for (int pass = 0; pass < 2; ++pass) {
    const IniProfile before = profile;
    // Where nothing may change, the bytes alone tell; otherwise each write is checked too.
    saveUnchanged(profile, pass == 0 && !readsBackAsTyped);
    if (readsBackAsTyped || pass == 1) FUZZ_CHECK(profile.bytes() == before.bytes());
  }
  return 0;
}
