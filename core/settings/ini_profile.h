#pragma once
// An INI file held as bytes, read and written by section and key like the desktop profile
// functions: names match without regard to ASCII case, the first of a repeated key counts, and
// every line that a write does not own stays byte for byte, line ending included.
#include <optional>
#include <string>
#include <string_view>

namespace sdcb {

class IniProfile {
public:
  // Values longer than this are cut on reading.
  static constexpr std::size_t kMaxValueLength = 2047;

  explicit IniProfile(std::string bytes = {});

  // The value of the first line of `key` under a header named `section`, without surrounding
  // blanks and tabs; nullopt when there is none.
  std::optional<std::string> read(std::string_view section, std::string_view key) const;

  // Replaces the value on the key's line, or adds the line after the last non-blank line of
  // the first such section, or adds the section at the end. Line breaks in the value become
  // blanks so that a value can never make lines of its own.
  void write(std::string_view section, std::string_view key, std::string_view value);

  const std::string& bytes() const { return m_bytes; }

private:
  std::string m_bytes;
};

} // namespace sdcb
