#pragma once
// Card file names are bytes: the server lists them as it stores them, in UTF-8 or in an older
// single-byte encoding. These rules request exactly those bytes and turn them into a name that
// can be shown and written.
#include <string>
#include <string_view>

namespace sdcb {

// True when bytes is well-formed UTF-8: no stray continuation byte, no overlong form, no
// surrogate, nothing above U+10FFFF.
bool isValidUtf8(std::string_view bytes);

// The bytes as text in UTF-8: as they are when they are valid UTF-8, else read as Latin-1.
std::string decodeName(std::string_view bytes);

// The text with every byte below 0x20 and 0x7F replaced by U+FFFD, so that a name from the
// server cannot start a new line in a message.
std::string printableName(std::string_view utf8);

// An entry path as it goes into a request address: "/" stays, as do letters, digits and the
// characters a path may hold as they are; every other byte (0x80 and above, controls, space,
// "%", "#", "?", ...) is written as %XX, so that the server is asked for exactly these bytes.
std::string percentEncodePath(std::string_view bytes);

// Every "%XX" (XX two hex digits) as its byte; a "%" without two hex digits stays.
std::string percentDecode(std::string_view text);

} // namespace sdcb
