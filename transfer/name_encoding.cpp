/*
 * Converts card file names between raw bytes and text. isValidUtf8 decides whether decodeName
 * keeps the bytes as they are or widens each one from Latin-1 through appendUtf8. printableName
 * masks control bytes for messages, and percentEncodePath escapes every byte outside the path set
 * as %XX in upper-case hex. Because percentDecode accepts either hex case, decoding an encoded
 * path gives back its exact bytes.
 */
#include "transfer/name_encoding.h"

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

// Covers code points up to U+FFFF only, in one, two or three bytes; the callers here pass either a
// byte value or U+FFFD.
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
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      // E0 80 80 would spell U+0000 in three bytes and ED A0 80 a surrogate, so both fail the
      // second-byte check below. Likewise F4 90 would start a value above U+10FFFF.
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is invalid.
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
  // Every byte value below 0x100 takes at most two UTF-8 bytes; for example, 0xE9 becomes C3 A9.
  out.reserve(bytes.size() * 2);
  for (const char c : bytes)
    appendUtf8(out, static_cast<unsigned char>(c));
  return out;
}

std::string printableName(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  // Works byte by byte. Bytes from 0x80 up pass unchanged, so the multi-byte characters of valid
  // UTF-8 stay whole, while each control byte grows to the three bytes of U+FFFD.
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      appendUtf8(out, 0xFFFD);
    } else {
      out += c;
    }
  }
  return out;
}

std::string percentEncodePath(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (staysInPath(byte)) {
      out += c;
    } else {
      out += '%';
      // Example: a space (0x20) gives %20 and "%" gives %25, so no escape already present in the
      // name survives as one.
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
    // A "%" that lacks two hex digits after it, as in "%4" at the end or "%zz", is copied as it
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
