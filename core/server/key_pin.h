#pragma once
// Public-key pins of the form "sha256//" + base64 of a SHA-256 digest, and what they are taken
// from: the SubjectPublicKeyInfo of the server's X.509 certificate. The digest itself is
// computed above this layer; here are the text forms and a bounds-checked walk of the
// certificate's bytes, which come from a server we do not control.
#include <optional>
#include <string>
#include <string_view>

namespace sdcb {

inline constexpr std::string_view kKeyPinPrefix = "sha256//";

// Standard base64 alphabet with "=" padding.
std::string encodeBase64(std::string_view bytes);
// Strict: the length a multiple of four, padding only at the end, no blanks or line breaks, and
// unused bits zero, so that every byte string has exactly one accepted spelling.
std::optional<std::string> decodeBase64(std::string_view text);

// "sha256//" followed by the base64 of the 32-byte digest.
std::string keyPin(std::string_view sha256Digest);
// A pin as keyPin writes it: the prefix and 44 base64 characters that decode to 32 bytes.
bool isKeyPin(std::string_view text);

// The bytes of the first "-----BEGIN CERTIFICATE-----" block; line breaks and blanks inside it
// are allowed. nullopt when there is no whole block or its body is no base64.
std::optional<std::string> pemToDer(std::string_view pem);

// The certificate's SubjectPublicKeyInfo element, tag and length included: what a sha256// pin
// is the digest of. The view lies inside der. nullopt for anything that is not a certificate of
// the expected shape: any length indefinite, longer than needed to write, or beyond its
// enclosing element, a tag out of place, or bytes after the certificate.
std::optional<std::string_view> subjectPublicKeyInfo(std::string_view der);

} // namespace sdcb
