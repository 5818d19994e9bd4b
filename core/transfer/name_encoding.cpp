/*
 * Reads card names as UTF-8 when they are well-formed and as Latin-1 otherwise, so later steps
 * always work on valid UTF-8. It flags or writes out invisible characters for display, and
 * percent-encodes or decodes path bytes. The character walker assumes valid input, so
 * holdsInvisibleCharacter and visibleText first pass their bytes through decodeName.
 */
#include "core/transfer/name_encoding.h"

namespace sdcb {

namespace {

constexpr std::string_view kHexDigits = "0123456789ABCDEF";

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Characters a path segment may carry unescaped: unreserved, sub-delimiters, ":" and "@".
bool staysInPath(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("-._~!$&'()*+,;=:@/").find(static_cast<char>(c)) !=
         std::string_view::npos;
}

// Handles code points only up to U+FFFF. decodeName feeds it single Latin-1 bytes, so at most two
// bytes come out.
void appendUtf8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Calls visit(code, offset, length) for each character of well-formed UTF-8 text.
template <class Visit> void eachCharacter(std::string_view text, Visit visit) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The sequence length comes from the lead byte alone, because the input is already known to be
    // valid.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The lead byte keeps its low 7 - length bits. For example, 0xC3 with length 2 keeps 0x03, and
    // the continuation 0xA9 then gives 0xE9.
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    // The bound on text.size() keeps a truncated last sequence from reading past the end.
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
      code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    visit(code, i, length);
    i += length;
  }
}

} // namespace

bool isValidUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    // The range of the second byte narrows where a shorter form or a surrogate would result.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // Leads 0xC0 and 0xC1 can only encode overlong forms, and 0xF5 and above exceed U+10FFFF, so
    // all of them fall to the rejection.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      // After 0xE0 a second byte below 0xA0 would be overlong. After 0xED one above 0x9F would
      // encode a surrogate.
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    // This check comes before any continuation byte is read, so a sequence cut off at the end is
    // rejected, not read past the buffer.
    if (bytes.size() - i < length) return false;
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    if (second < low || second > high) return false;
    for (std::size_t k = 2; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if (next < 0x80 || next > 0xBF) return false;
    }
    i += length;
  }
  return true;
}

std::string decodeName(std::string_view bytes) {
  if (isValidUtf8(bytes)) return std::string(bytes);
  std::string out;
  // Every byte of 0x80 and above becomes two UTF-8 bytes, so twice the input length is enough.
  out.reserve(bytes.size() * 2);
  for (const char c : bytes)
    appendUtf8(out, static_cast<unsigned char>(c));
  return out;
}

bool isInvisibleCharacter(char32_t code) {
  if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) return true;
  switch (code) {
  case 0x00AD: // soft hyphen
  case 0x061C: // Arabic letter mark
  case 0x180E: // Mongolian vowel separator
  case 0xFEFF: // byte order mark, zero-width no-break space
    return true;
  default:
    break;
  }
  return (code >= 0x200B && code <= 0x200F) || // zero-width characters, LTR and RTL marks
         (code >= 0x2028 && code <= 0x202E) || // line and paragraph separators, embeddings
         (code >= 0x2060 && code <= 0x206F) || // word joiner, isolates, deprecated formats
         (code >= 0xFFF9 && code <= 0xFFFB);   // interlinear annotation
}

bool holdsInvisibleCharacter(std::string_view bytes) {
  bool found = false;
  eachCharacter(decodeName(bytes), [&](char32_t code, std::size_t, std::size_t) {
    found = found || isInvisibleCharacter(code);
  });
  return found;
}

std::string visibleText(std::string_view bytes, bool keepLineBreaks) {
  const std::string text = decodeName(bytes);
  std::string out;
  out.reserve(text.size());
  eachCharacter(text, [&](char32_t code, std::size_t at, std::size_t length) {
    if (keepLineBreaks && (code == '\n' || code == '\t')) {
      out += static_cast<char>(code);
    } else if (keepLineBreaks && code == '\r' && at + 1 < text.size() && text[at + 1] == '\n') {
      // the LF that follows ends the line
    } else if (isInvisibleCharacter(code)) {
      // Four hex digits always suffice, because every invisible code is at most U+FFFB.
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4)
        out += kHexDigits[(code >> shift) & 0x0F];
    } else {
      out.append(text, at, length);
    }
  });
  return out;
}

std::string percentEncodePath(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // The test works on bytes, so each byte of a multi-byte UTF-8 character becomes its own %XX.
    if (staysInPath(byte)) {
      out += c;
    } else {
      out += '%';
      out += kHexDigits[byte >> 4];
      out += kHexDigits[byte & 0x0F];
    }
  }
  return out;
}

std::string percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only two valid hex digits make an escape. A "%" followed by anything else is copied as it
    // stands.
    if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
        hexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

} // namespace sdcb
