/*
 * Turns settings values between their text in the file and what the window shows.
 * parseProfileNumber reads signed decimal or hexadecimal text, and readBoolean and readInteger
 * build on it with fallbacks. shownValue brings each key's value to its written form by type, and
 * extraKeyNeedsWrite compares that form with the current value. Text keys keep the bytes they were
 * read as until their shown text changes.
 */
#include "core/settings/settings_rules.h"

#include "core/housekeeping/auto_clear.h"
#include "core/server/key_pin.h"
#include "core/settings/date_text.h"
#include "core/transfer/name_encoding.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <utility>

namespace sdcb {

const std::array<SettingsKey, 15>& settingsKeys() {
  return kSettingsKeys;
}

std::optional<long long> parseProfileNumber(std::string_view value) {
  bool negative = false;
  if (!value.empty() && (value.front() == '+' || value.front() == '-')) {
    negative = value.front() == '-';
    value.remove_prefix(1);
  }
  int base = 10;
  // The prefix counts only when more characters follow it, so "0x" alone stays decimal and fails
  // at the x.
  if (value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) {
    base = 16;
    value.remove_prefix(2);
  }
  // from_chars takes no sign or prefix of its own here, so the digits must fill the rest.
  if (value.empty() || value.front() == '-' || value.front() == '+') return std::nullopt;
  unsigned long long magnitude = 0;
  const auto [end, error] =
      std::from_chars(value.data(), value.data() + value.size(), magnitude, base);
  if (error != std::errc{} || end != value.data() + value.size()) return std::nullopt;
  constexpr auto maxPositive =
      static_cast<unsigned long long>(std::numeric_limits<long long>::max());
  if (!negative)
    return magnitude <= maxPositive ? std::optional<long long>(static_cast<long long>(magnitude))
                                    : std::nullopt;
  // A magnitude one beyond the largest long long, as in "-9223372036854775808", gives the minimum,
  // which negating a long long cannot reach.
  if (magnitude <= maxPositive) return -static_cast<long long>(magnitude);
  if (magnitude == maxPositive + 1) return std::numeric_limits<long long>::min();
  return std::nullopt;
}

bool readBoolean(const std::optional<std::string>& value, bool fallback) {
  if (!value) return fallback;
  const auto number = parseProfileNumber(*value);
  // Example: "0x0" reads false, "2" reads true, and "yes" gives the fallback.
  return number ? *number != 0 : fallback;
}

int readInteger(const std::optional<std::string>& value, int fallback) {
  if (!value) return fallback;
  const auto number = parseProfileNumber(*value);
  if (!number) return fallback;
  return static_cast<int>(std::clamp<long long>(*number, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

int clampClearDays(long long days) {
  return static_cast<int>(std::clamp<long long>(days, kMinClearDays, kMaxClearDays));
}

std::string writeBoolean(bool value) {
  return value ? "1" : "0";
}

std::string writeInteger(long long value) {
  return std::to_string(value);
}

namespace {

// An integer key's number as read, within the key's own limits.
int heldInteger(const SettingsKey& key, int number, int fallback) {
  // Connections outside 1..4 takes the fallback rather than the nearest limit, MaxRate below 0
  // becomes 0, and any other integer key is held within the clear-day limits.
  if (key.name == "Connections")
    return number >= kMinConnections && number <= kMaxConnections ? number : fallback;
  if (key.name == "MaxRate") return std::max(number, 0);
  return clampClearDays(number);
}

} // namespace

std::string shownValue(const SettingsKey& key, const std::optional<std::string>& value) {
  switch (key.type) {
  case KeyType::Text:
    // A missing TrustedKey, or one that isKeyPin rejects, shows as empty rather than as a default.
    if (key.name == "TrustedKey") return value && isKeyPin(*value) ? *value : std::string();
    return value.value_or(std::string(key.defaultValue));
  case KeyType::Boolean:
    return writeBoolean(readBoolean(value, parseProfileNumber(key.defaultValue).value_or(0) != 0));
  case KeyType::Integer: {
    // Example for Clear: a missing value or "abc" gives 5, and "0x20" gives 32 before
    // clampClearDays holds it within the limits.
    const int fallback = static_cast<int>(parseProfileNumber(key.defaultValue).value_or(0));
    return writeInteger(heldInteger(key, readInteger(value, fallback), fallback));
  }
  case KeyType::Date: {
    // A value that is no date falls back to the key's default.
    auto day = value ? parseDateText(*value) : std::nullopt;
    if (!day) day = parseDateText(key.defaultValue);
    return day ? formatDateText(*day) : std::string();
  }
  }
  return {};
}

bool extraKeyNeedsWrite(const SettingsKey& key, const std::optional<std::string>& inFile,
                        std::string_view value) {
  // Example: Connections written by hand as "0x1" shows as "1", so with "1" in the control nothing
  // is written.
  return shownValue(key, inFile) != value;
}

SettingsText readSettingsText(std::string bytes) {
  std::string text = decodeName(bytes);
  return {std::move(bytes), std::move(text)};
}

std::string settingsTextToWrite(const SettingsText& read, std::string_view shown) {
  // Unchanged text gets its original bytes back, so a single Latin-1 byte shown as a two-byte
  // UTF-8 character is saved as that one byte.
  return shown == read.text ? read.bytes : std::string(shown);
}

} // namespace sdcb
