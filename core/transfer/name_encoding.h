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

// Characters that change how text reads without showing themselves: C0 and C1 controls, DEL,
// bidirectional embeddings, overrides, isolates and marks, zero-width characters, the byte
// order mark, the soft hyphen and line or paragraph separators.
bool isInvisibleCharacter(char32_t code);
// Whether decodeName(bytes) holds one of them.
bool holdsInvisibleCharacter(std::string_view bytes);

// Server text for the screen, in UTF-8: decodeName(bytes) with every invisible character written
// as \uXXXX, so that what the user reads is what the bytes say (a reversed "avi.jpg" reads as
// such, a "failed" line cannot pass for "fetched"). With keepLineBreaks, LF and TAB stay and a
// CR before an LF goes, for text shown in lines.
std::string visibleText(std::string_view bytes, bool keepLineBreaks = false);

// An entry path as it goes into a request address: "/" stays, as do letters, digits and the
// characters a path may hold as they are; every other byte (0x80 and above, controls, space,
// "%", "#", "?", ...) is written as %XX, so that the server is asked for exactly these bytes.
std::string percentEncodePath(std::string_view bytes);

// Every "%XX" (XX two hex digits) as its byte; a "%" without two hex digits stays.
std::string percentDecode(std::string_view text);

} // namespace sdcb
