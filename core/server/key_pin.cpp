#include "core/server/key_pin.h"

#include <array>
#include <cstdint>

namespace sdcb {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

constexpr std::size_t kDigestSize = 32;
constexpr std::size_t kPinTextSize = (kDigestSize + 2) / 3 * 4; // 44

// One DER element: its tag, and where its contents lie in the buffer it was read from.
struct Element {
  std::uint8_t tag = 0;
  std::string_view whole;    // tag, length and contents
  std::string_view contents; // the contents alone
};

constexpr std::uint8_t kSequence = 0x30;
constexpr std::uint8_t kInteger = 0x02;
constexpr std::uint8_t kBitString = 0x03;
constexpr std::uint8_t kVersionTag = 0xA0; // [0] EXPLICIT, constructed

// The element at the start of rest, which then holds what follows it. Only the definite form
// with the fewest length bytes is accepted (DER), and the contents must lie inside rest. Tags
// above 30 need several bytes; a certificate's outer structure has none, so they are refused.
std::optional<Element> takeElement(std::string_view& rest) {
  if (rest.size() < 2) return std::nullopt;
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(rest[i]); };
  const std::uint8_t tag = byte(0);
  if ((tag & 0x1F) == 0x1F) return std::nullopt;
  std::size_t header = 2;
  std::size_t length = byte(1);
  if (length & 0x80) {
    const std::size_t count = length & 0x7F;
    // 0x80 is the indefinite form; more than four length bytes is beyond any certificate.
    if (count == 0 || count > 4 || rest.size() - 2 < count) return std::nullopt;
    if (byte(2) == 0) return std::nullopt; // a leading zero byte is longer than needed
    length = 0;
    for (std::size_t i = 0; i < count; ++i)
      length = (length << 8) | byte(2 + i);
    if (length < 0x80) return std::nullopt; // fits the short form
    header += count;
  }
  if (length > rest.size() - header) return std::nullopt;
  Element element{tag, rest.substr(0, header + length), rest.substr(header, length)};
  rest.remove_prefix(header + length);
  return element;
}

std::optional<Element> takeElement(std::string_view& rest, std::uint8_t tag) {
  auto element = takeElement(rest);
  if (!element || element->tag != tag) return std::nullopt;
  return element;
}

bool isPemBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

std::string encodeBase64(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  const auto at = [&](std::size_t k) { return std::uint32_t(std::uint8_t(bytes[k])); };
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
    for (int shift = 18; shift >= 0; shift -= 6)
      out.push_back(kAlphabet[(group >> shift) & 0x3F]);
  }
  const std::size_t left = bytes.size() - i;
  if (left > 0) {
    const std::uint32_t group = at(i) << 16 | (left == 2 ? at(i + 1) << 8 : 0);
    out.push_back(kAlphabet[(group >> 18) & 0x3F]);
    out.push_back(kAlphabet[(group >> 12) & 0x3F]);
    out.push_back(left == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=');
    out.push_back('=');
  }
  return out;
}

std::optional<std::string> decodeBase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=')
    ++padding;
  const std::string_view digits = text.substr(0, text.size() - padding);
  std::string out;
  out.reserve(digits.size() * 3 / 4);
  std::uint32_t bits = 0;
  int count = 0;
  for (const char c : digits) {
    const int value = base64Value(c);
    if (value < 0) return std::nullopt; // also a third "=" or one inside the text
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  // Left-over bits must be zero: otherwise two texts would stand for the same bytes.
  if ((bits & ((1u << count) - 1)) != 0) return std::nullopt;
  return out;
}

std::string keyPin(std::string_view sha256Digest) {
  return std::string(kKeyPinPrefix) + encodeBase64(sha256Digest);
}

bool isKeyPin(std::string_view text) {
  if (!text.starts_with(kKeyPinPrefix)) return false;
  text.remove_prefix(kKeyPinPrefix.size());
  if (text.size() != kPinTextSize) return false;
  const auto digest = decodeBase64(text);
  return digest && digest->size() == kDigestSize;
}

std::optional<std::string> pemToDer(std::string_view pem) {
  constexpr std::string_view begin = "-----BEGIN CERTIFICATE-----";
  constexpr std::string_view end = "-----END CERTIFICATE-----";
  const std::size_t start = pem.find(begin);
  if (start == std::string_view::npos) return std::nullopt;
  pem.remove_prefix(start + begin.size());
  const std::size_t stop = pem.find(end);
  if (stop == std::string_view::npos) return std::nullopt;
  std::string body;
  body.reserve(stop);
  for (const char c : pem.substr(0, stop))
    if (!isPemBlank(c)) body.push_back(c);
  auto der = decodeBase64(body);
  if (!der || der->empty()) return std::nullopt;
  return der;
}

std::optional<std::string_view> subjectPublicKeyInfo(std::string_view der) {
  // Certificate ::= SEQUENCE { tbsCertificate, signatureAlgorithm, signatureValue }
  std::string_view rest = der;
  const auto certificate = takeElement(rest, kSequence);
  if (!certificate || !rest.empty()) return std::nullopt;
  std::string_view fields = certificate->contents;
  const auto tbs = takeElement(fields, kSequence);
  if (!tbs) return std::nullopt;

  // TBSCertificate ::= SEQUENCE { [0] version OPTIONAL, serialNumber, signature, issuer,
  //                               validity, subject, subjectPublicKeyInfo, ... }
  std::string_view tbsRest = tbs->contents;
  if (!tbsRest.empty() && static_cast<std::uint8_t>(tbsRest.front()) == kVersionTag &&
      !takeElement(tbsRest, kVersionTag))
    return std::nullopt;
  for (const std::uint8_t tag : {kInteger, kSequence, kSequence, kSequence, kSequence})
    if (!takeElement(tbsRest, tag)) return std::nullopt;
  const auto spki = takeElement(tbsRest, kSequence);
  if (!spki) return std::nullopt;

  // SubjectPublicKeyInfo ::= SEQUENCE { algorithm AlgorithmIdentifier, subjectPublicKey BIT
  // STRING }, and nothing else.
  std::string_view keyParts = spki->contents;
  if (!takeElement(keyParts, kSequence) || !takeElement(keyParts, kBitString) || !keyParts.empty())
    return std::nullopt;
  return spki->whole;
}

} // namespace sdcb
