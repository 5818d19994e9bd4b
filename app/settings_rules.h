#pragma once
// The keys of the settings file and how their values are read and written.
#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace sdcb {

inline constexpr std::string_view kSettingsSection = "IP_Cam";

enum class KeyType { Text, Boolean, Integer, Date };

struct SettingsKey {
  std::string_view name;
  KeyType type;
  // The value used when reading finds no usable value, in its written form. `Directory`'s
  // default depends on where the program lives and is worked out by the window; here it is "".
  std::string_view defaultValue;
};

// The fifteen keys in the order in which they are read and written.
const std::array<SettingsKey, 15>& settingsKeys();

// A whole value as a number: an optional sign, then decimal digits or "0x"/"0X" and hexadecimal
// digits. Anything else, the empty text or a number beyond long long gives nullopt.
std::optional<long long> parseProfileNumber(std::string_view value);

// Missing, empty or non-numeric values give the fallback; any other number than 0 is true.
bool readBoolean(const std::optional<std::string>& value, bool fallback);
// Missing, empty or non-numeric values give the fallback; numbers beyond int are held at its
// limits so that a later range check still sees them as too small or too large.
int readInteger(const std::optional<std::string>& value, int fallback);
// A value that is missing or no date in the date text form gives the fallback.
std::chrono::year_month_day readDate(const std::optional<std::string>& value,
                                     std::chrono::year_month_day fallback);

// The age in days of the folder auto-clear looks for: 1 to 365.
int clampClearDays(long long days);

std::string writeBoolean(bool value);
std::string writeInteger(long long value);

} // namespace sdcb
