#pragma once
// The keys of the settings file and how their values are read and written.
#include <array>
#include <chrono>
#include <optional>
#include <stdexcept>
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

// The fifteen keys, listed in the order in which the window writes them; the window binds each
// to its control by name.
inline constexpr std::array<SettingsKey, 15> kSettingsKeys{{
    {"URL", KeyType::Text, "192.168.0.100"},
    {"UserName", KeyType::Text, "admin"},
    {"Password", KeyType::Text, "hvrmwqz4"},
    {"Directory", KeyType::Text, ""},
    {"Last_Day", KeyType::Boolean, "0"},
    {"Auto_Close", KeyType::Boolean, "0"},
    {"Auto_Clear", KeyType::Boolean, "0"},
    {"Clear", KeyType::Integer, "5"},
    {"AVIJPG", KeyType::Boolean, "0"},
    {"Cam0", KeyType::Boolean, "1"},
    {"Cam1", KeyType::Boolean, "1"},
    {"Cam2", KeyType::Boolean, "1"},
    {"Cam3", KeyType::Boolean, "1"},
    {"Ab_Date", KeyType::Date, "2015_01_01"},
    {"Bis_Date", KeyType::Date, "2015_02_01"},
}};

const std::array<SettingsKey, 15>& settingsKeys();

// Keys that came after the fifteen. Each is read like them when present, but written only when
// the file would otherwise read as another value (see extraKeyNeedsWrite), so that a new file
// holds the fifteen keys alone and in their order, and these follow them when set.
//   Connections: transfers at once, 1..4; any other value reads as the default, 1, so that a
//     value we do not understand never asks more of the server than the default does.
//   MaxRate: a cap on the download rate in KB/s; 0 is no cap, and a negative value reads as 0.
//   TrustedKey: the server's public-key pin (see core/server/key_pin.h); a value that is no pin
//     reads as none.
inline constexpr std::array<SettingsKey, 3> kExtraSettingsKeys{{
    {"Connections", KeyType::Integer, "1"},
    {"MaxRate", KeyType::Integer, "0"},
    {"TrustedKey", KeyType::Text, ""},
}};
inline constexpr int kMinConnections = 1;
inline constexpr int kMaxConnections = 4;

// The key of that name and type, in either table. Used where a constant is needed, a name that
// is no key of that type does not compile.
constexpr const SettingsKey& settingsKey(std::string_view name, KeyType type) {
  for (const SettingsKey& key : kSettingsKeys)
    if (key.name == name && key.type == type) return key;
  for (const SettingsKey& key : kExtraSettingsKeys)
    if (key.name == name && key.type == type) return key;
  throw std::invalid_argument("no settings key of that name and type");
}

// A whole value as a number: an optional sign, then decimal digits or "0x"/"0X" and hexadecimal
// digits. Anything else, the empty text or a number beyond long long gives nullopt.
std::optional<long long> parseProfileNumber(std::string_view value);

// Missing, empty or non-numeric values give the fallback; any other number than 0 is true.
bool readBoolean(const std::optional<std::string>& value, bool fallback);
// Missing, empty or non-numeric values give the fallback; numbers beyond int are held at its
// limits so that a later range check still sees them as too small or too large.
int readInteger(const std::optional<std::string>& value, int fallback);
// The age in days of the folder auto-clear looks for, held within its limits.
int clampClearDays(long long days);

std::string writeBoolean(bool value);
std::string writeInteger(long long value);

// What a control shows after reading key, whose value in the file is value (nullopt: missing),
// in the form in which it is written back: a usable value as its type reads it (the age in days
// held within its limits, and the extra keys' rules above), else the key's default. Text is the
// value's bytes as they stand, present but empty included; a date is empty only when neither
// value nor default is a date.
std::string shownValue(const SettingsKey& key, const std::optional<std::string>& value);

// Whether saving writes an extra key whose value in the file is inFile (nullopt: missing) and
// whose value now is value (as shownValue writes it): only when the file would read as something
// else. A key at its default is thus never added, and a line edited by hand that reads as the
// same value is left as the user wrote it. A value set back to its default is written as the
// default rather than removed, since the profile keeps every line it does not write.
bool extraKeyNeedsWrite(const SettingsKey& key, const std::optional<std::string>& inFile,
                        std::string_view value);

// A text value as it was read, and as the window shows it: in UTF-8, the bytes read as UTF-8
// where they are valid UTF-8 and as Latin-1 elsewhere (a file edited by hand in an 8-bit
// encoding).
struct SettingsText {
  std::string bytes;
  std::string text;
};
SettingsText readSettingsText(std::string bytes);

// What a text key is saved as, given what its control shows now (UTF-8): the bytes it was read
// as while the control still shows their text, so that a value in another encoding is kept in
// that encoding and at its length; a changed value in UTF-8.
std::string settingsTextToWrite(const SettingsText& read, std::string_view shown);

} // namespace sdcb
