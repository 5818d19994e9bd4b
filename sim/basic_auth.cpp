/*
 * Parses an HTTP Basic Authorization header value. parseBasicAuthorization checks the scheme
 * without regard to case, trims spaces around the credentials, decodes them with the local base64
 * decoder and splits them at the first colon. Any failure along the way yields nullopt.
 */
#include "sim/basic_auth.h"

#include <cctype>

namespace sdcb::sim {
namespace {

int base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

std::optional<std::string> decodeBase64(std::string_view text) {
  // Trailing '=' padding is dropped up front, so the loop sees only data characters.
  while (!text.empty() && text.back() == '=')
    text.remove_suffix(1);
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (const char c : text) {
    const int value = base64Value(c);
    if (value < 0) return std::nullopt;
    // Bits build up six at a time, and each time eight or more are pending, the top eight come out
    // as a byte. Four characters carry 24 bits and give three bytes; two characters carry 12 bits
    // and give one byte, with the last 4 bits left unused.
    bits = (bits << 6) | static_cast<unsigned>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  return out;
}

} // namespace

std::optional<Login> parseBasicAuthorization(std::string_view headerValue) {
  constexpr std::string_view scheme = "Basic ";
  if (headerValue.size() < scheme.size()) return std::nullopt;
  // Only the scheme is compared without case, so "basic " and "BASIC " match as well.
  for (std::size_t i = 0; i < scheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(headerValue[i])) !=
        std::tolower(static_cast<unsigned char>(scheme[i])))
      return std::nullopt;
  std::string_view encoded = headerValue.substr(scheme.size());
  while (!encoded.empty() && encoded.front() == ' ')
    encoded.remove_prefix(1);
  while (!encoded.empty() && encoded.back() == ' ')
    encoded.remove_suffix(1);
  const auto decoded = decodeBase64(encoded);
  if (!decoded) return std::nullopt;
  const std::size_t colon = decoded->find(':');
  if (colon == std::string::npos) return std::nullopt;
  return Login{decoded->substr(0, colon), decoded->substr(colon + 1)};
}

} // namespace sdcb::sim
