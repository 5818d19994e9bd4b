/*
 * Tests the parts used to pin a server's public key. These are strict base64 encoding and
 * decoding, keyPin and isKeyPin for the sha256// pin text, pemToDer for the first certificate
 * block of a PEM text, and subjectPublicKeyInfo, which walks a DER certificate and returns a view
 * of its public-key element. Two real certificates check the extracted key against known bytes and
 * its offset. Certificates built from tlv and seq check that a malformed or cut element makes the
 * walk give nothing. All tables run through SDCB_NAMED_CASES.
 */
#include "core/server/key_pin.h"

#include "support/named_cases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sdcb {
namespace {

using namespace std::string_literals;

// Self-signed certificates made with openssl req -x509 (CN=test), and the DER of their public
// keys as `openssl x509 -pubkey -noout | openssl pkey -pubin -outform der` gives it, in base64.
// The pins are what `openssl dgst -sha256 -binary | base64` gives for that DER.
constexpr std::string_view kRsaPem =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIC/zCCAeegAwIBAgIUYvOJH8diwIM/xI321mHeeD2FM+AwDQYJKoZIhvcNAQEL\n"
    "BQAwDzENMAsGA1UEAwwEdGVzdDAeFw0yNjEyMTMwNjQ4MjlaFw0zNjEyMTAwNjQ4\n"
    "MjlaMA8xDTALBgNVBAMMBHRlc3QwggEiMA0GCSqGSIb3DQEBAQUAA4IBDwAwggEK\n"
    "AoIBAQDJBGUQz6vfDdOR1QTkINnmZzxUKO6WgYKr4aHK4RM/Q5YuHDSkpUTVDbcg\n"
    "WECFcAvyrsBTK2zlH9RZYeV7VsOL/j54eo+1L2M3RjciE7MxJenevXyz0Fyz1xUL\n"
    "gPpvDqALjlTftTXz4OCEcl9Qq+EZX6o55/kGFico9LeXPvwhEPoiNlkcOHG3qSwc\n"
    "DaNPpHw09UUgnNQiGIbpSUkdMkKfSSHgJoYVdiS+MSm4swi20J57tMx9OKoCxPRu\n"
    "YuQP1xLtgRWKo+HozGLLYAMIL4V7vqZBEX/mrULLh835l5hGVt7LaI2e2p8Qz3up\n"
    "ScBFc3EaJ5lRfK9U6eZo9zqcj2ZdAgMBAAGjUzBRMB0GA1UdDgQWBBSWdeDJDPai\n"
    "gfgMdbMrX7YOVk/SozAfBgNVHSMEGDAWgBSWdeDJDPaigfgMdbMrX7YOVk/SozAP\n"
    "BgNVHRMBAf8EBTADAQH/MA0GCSqGSIb3DQEBCwUAA4IBAQCnTe9QeC1z9ibaExdl\n"
    "QJdIUVUqNn7THZyDH3lagwf4DSYGTJTlWOXX59olXUeTXUR1EmXv57dBaKFR5XCe\n"
    "H8u2TVxGlejPZbVosU4ijAttPcVstUipTqYN9bm0+lllwUFuEUmDa00+1GEqUSRj\n"
    "Ld90XLqtbtZaOplF4N9EpmukcCNw6VZ8o2ejfLh8TydA5YlZ3+9mmZVyjcx8FQiR\n"
    "YQuG3Egou4cHRVjiIiDNfxbVFRN13exRXDqLbfBok8PigwB7e2Sb5wF0KdXSc7eL\n"
    "ff5wer+PVDu7XJ3fP/906U+5SYGe1h+w2k5N6EZbfUtdMQFiJ+frr2f6/if6FOTB\n"
    "YKMV\n"
    "-----END CERTIFICATE-----\n";
// The expected key element as base64; bytesOf turns it into the bytes that subjectPublicKeyInfo
// must return.
constexpr std::string_view kRsaSpki =
    "MIIBIjANBgkqhkiG9w0BAQEFAAOCAQ8AMIIBCgKCAQEAyQRlEM+r3w3TkdUE5CDZ5mc8VCjuloGCq+"
    "GhyuETP0OWLhw0pKVE1Q23IFhAhXAL8q7AUyts5R/UWWHle1bDi/"
    "4+eHqPtS9jN0Y3IhOzMSXp3r18s9Bcs9cVC4D6bw6gC45U37U18+DghHJfUKvhGV+"
    "qOef5BhYnKPS3lz78IRD6IjZZHDhxt6ksHA2jT6R8NPVFIJzUIhiG6UlJHTJCn0kh4CaGFXYkvjEpuLMIttCee7TMfTiqA"
    "sT0bmLkD9cS7YEViqPh6Mxiy2ADCC+Fe76mQRF/"
    "5q1Cy4fN+ZeYRlbey2iNntqfEM97qUnARXNxGieZUXyvVOnmaPc6nI9mXQIDAQAB";
// Where the key element starts in the decoded certificate. The test requires the returned view to
// begin exactly there, so the key is handed back in place inside the DER.
constexpr std::size_t kRsaSpkiOffset = 116;
// Must equal keyPin of the 32-byte digest that the test recovers by decoding this text after its
// prefix.
constexpr std::string_view kRsaPin = "sha256//t7rcyfbR/gGQz7AfDyh2gl176FyajDhSdFIDkpcJ/iM=";

constexpr std::string_view kEcPem =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIBdDCCARmgAwIBAgIUHrdpvLxD3wHAk1LKtpf9urTkFKEwCgYIKoZIzj0EAwIw\n"
    "DzENMAsGA1UEAwwEdGVzdDAeFw0yNjEyMTMwNjQ4MzBaFw0zNjEyMTAwNjQ4MzBa\n"
    "MA8xDTALBgNVBAMMBHRlc3QwWTATBgcqhkjOPQIBBggqhkjOPQMBBwNCAASfcQMn\n"
    "2pCcXB5AGSTlnnYu8DeUr1BbhArUDtTMr6FzQRBUBqjnnaVayzOou1MIHv/GeAzO\n"
    "KpyroZlkUoGZ2DEOo1MwUTAdBgNVHQ4EFgQU9FX+/cwh88xZqJx5qtitTdM7OzMw\n"
    "HwYDVR0jBBgwFoAU9FX+/cwh88xZqJx5qtitTdM7OzMwDwYDVR0TAQH/BAUwAwEB\n"
    "/zAKBggqhkjOPQQDAgNJADBGAiEAslil9nON6ZgDuswULM4CXLsEFRD8Gx4G2/Cy\n"
    "WOJDvicCIQDBnMs2qLc8mca+YMyJYFc9kTXWDoz6/PfqJNTsffQFEQ==\n"
    "-----END CERTIFICATE-----\n";
constexpr std::string_view kEcSpki =
    "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEn3EDJ9qQnFweQBkk5Z52LvA3lK9QW4QK1A7UzK+"
    "hc0EQVAao552lWsszqLtTCB7/xngMziqcq6GZZFKBmdgxDg==";
// The same offset check for the EC certificate, whose key element is shorter.
constexpr std::size_t kEcSpkiOffset = 113;
constexpr std::string_view kEcPin = "sha256//wYgz0ss1hD8xtssmo4Zmwob0YYF+b8mMaYwXPjwCjOc=";

// Uses EXPECT rather than ASSERT so the test goes on. A refused text gives an empty string, which
// makes the comparison that follows fail too.
std::string bytesOf(std::string_view base64) {
  const auto bytes = decodeBase64(base64);
  EXPECT_TRUE(bytes) << base64;
  return bytes.value_or(std::string());
}

// --- base64 ---

struct Base64Case {
  const char* name;
  std::string bytes;
  const char* text;
};

class Base64RoundTrip : public testing::TestWithParam<Base64Case> {};

TEST_P(Base64RoundTrip, EncodesAndDecodesBackToTheSameBytes) {
  const Base64Case& c = GetParam();
  EXPECT_EQ(encodeBase64(c.bytes), c.text);
  // decodeBase64 gives an optional, and here it must hold exactly the original bytes, including
  // NULs and bytes above 127.
  EXPECT_EQ(decodeBase64(c.text), c.bytes);
}

// The vectors of RFC 4648, and bytes that use the two last letters and the high bit.
const Base64Case base64Cases[] = {
    {"Empty", "", ""},
    {"OneByte", "f", "Zg=="},
    {"TwoBytes", "fo", "Zm8="},
    {"ThreeBytes", "foo", "Zm9v"},
    {"FourBytes", "foob", "Zm9vYg=="},
    {"FiveBytes", "fooba", "Zm9vYmE="},
    {"SixBytes", "foobar", "Zm9vYmFy"},
    {"PlusAndSlash", std::string("\xFB\xFF\xBF", 3), "+/+/"},
    {"ZeroBytes", std::string(4, '\0'), "AAAAAA=="},
};
SDCB_NAMED_CASES(Base64RoundTrip, base64Cases);

struct BadBase64Case {
  const char* name;
  const char* text;
};

class Base64Refused : public testing::TestWithParam<BadBase64Case> {};

TEST_P(Base64Refused, IsNoBase64) {
  EXPECT_EQ(decodeBase64(GetParam().text), std::nullopt);
}

// Decoding is strict. The length must be a multiple of four, padding may appear only at the end
// and only as one or two '=', and the bits left over by padding must be zero, so Zh== and Zm9= are
// refused though Zg== and Zm8= decode. Blanks, line breaks, the URL-safe letters and bytes above
// 127 are all refused.
const BadBase64Case badBase64Cases[] = {
    {"PaddingMissing", "Zg"},    {"PaddingShort", "Zg="},
    {"ThreePaddings", "Z==="},   {"OnlyPadding", "===="},
    {"PaddingInside", "Zm=v"},   {"PaddingThenMore", "Zg==Zg=="},
    {"UnusedBitsSet", "Zh=="},   {"UnusedBitsSetInTwoBytes", "Zm9="},
    {"LineBreak", "Zm9v\n"},     {"Blank", "Zm 9v"},
    {"UrlSafeAlphabet", "-_-_"}, {"HighByte", "Zm9\xC3"},
};
SDCB_NAMED_CASES(Base64Refused, badBase64Cases);

// --- pins ---

TEST(KeyPin, IsThePrefixAndTheBase64OfTheDigest) {
  // 32 bytes make ten full groups of three with two left over, so the text is 40 + 3 = 43 letters
  // and one '='.
  EXPECT_EQ(keyPin(std::string(32, '\0')), "sha256//" + std::string(43, 'A') + "=");
  // Dropping the prefix and decoding the rest gives back the digest. keyPin must then rebuild the
  // same pin, and isKeyPin must accept it.
  const std::string rsaDigest = bytesOf(kRsaPin.substr(kKeyPinPrefix.size()));
  ASSERT_EQ(rsaDigest.size(), 32u);
  EXPECT_EQ(keyPin(rsaDigest), kRsaPin);
  EXPECT_TRUE(isKeyPin(keyPin(rsaDigest)));
}

struct PinTextCase {
  const char* name;
  std::string text;
  bool pin;
};

class PinText : public testing::TestWithParam<PinTextCase> {};

TEST_P(PinText, IsAPinOnlyInTheFormKeyPinWrites) {
  EXPECT_EQ(isKeyPin(GetParam().text), GetParam().pin) << GetParam().text;
}

// A well-formed pin that later cases cut, extend or alter; substr(8) is its digest text without
// the eight-character prefix.
const std::string kZeroPin = "sha256//" + std::string(43, 'A') + "=";

// Only the exact form keyPin writes passes: the lowercase prefix, then 43 base64 letters and one
// '='. 44 letters would describe 33 bytes. A final 'B' before '=' sets one of the two bits beyond
// the 256 that a 32-byte digest fills (43 × 6 = 258).
const PinTextCase pinTextCases[] = {
    {"RsaPin", std::string(kRsaPin), true},
    {"EcPin", std::string(kEcPin), true},
    {"ZeroDigest", kZeroPin, true},
    {"Empty", "", false},
    {"PrefixAlone", "sha256//", false},
    {"DigestWithoutPrefix", kZeroPin.substr(8), false},
    {"PrefixInCapitals", "SHA256//" + kZeroPin.substr(8), false},
    {"OtherDigest", "sha1//" + kZeroPin.substr(8), false},
    {"OneCharacterShort", kZeroPin.substr(0, kZeroPin.size() - 1), false},
    {"OneCharacterLong", kZeroPin + "=", false},
    {"ThirtyThreeBytes", "sha256//" + std::string(44, 'A'), false},
    {"UnusedBitsSet", "sha256//" + std::string(42, 'A') + "B=", false},
    {"TrailingBlank", kZeroPin + " ", false},
    {"LeadingBlank", " " + kZeroPin, false},
    {"TwoPinsJoined", kZeroPin + ";" + kZeroPin, false},
    {"NotBase64", "sha256//" + std::string(43, '*') + "=", false},
};
SDCB_NAMED_CASES(PinText, pinTextCases);

// --- PEM ---

struct PemCase {
  const char* name;
  std::string pem;
  std::optional<std::string> der;
};

class Pem : public testing::TestWithParam<PemCase> {};

TEST_P(Pem, GivesTheFirstCertificateBlocksBytes) {
  // pemToDer takes the first CERTIFICATE block, skipping text around it. It joins the body across
  // LF or CRLF and decodes it. It gives nothing for a missing end, an end before the begin, an
  // empty or non-base64 body, or a block of another kind.
  EXPECT_EQ(pemToDer(GetParam().pem), GetParam().der);
}

const std::string kBegin = "-----BEGIN CERTIFICATE-----";
const std::string kEnd = "-----END CERTIFICATE-----";

const PemCase pemCases[] = {
    {"Block", kBegin + "\nZm9v\nYmFy\n" + kEnd + "\n", "foobar"},
    {"CrLfAndTextAround", "subject=CN\r\n" + kBegin + "\r\nZm9v\r\nYmFy\r\n" + kEnd + "\r\ntail",
     "foobar"},
    {"TwoBlocksTheFirst", kBegin + "\nZm9v\n" + kEnd + "\n" + kBegin + "\nYmFy\n" + kEnd, "foo"},
    {"NoEnd", kBegin + "\nZm9v\n", std::nullopt},
    {"EndBeforeBegin", kEnd + "\nZm9v\n" + kBegin, std::nullopt},
    {"EmptyBody", kBegin + "\n" + kEnd, std::nullopt},
    {"BodyNotBase64", kBegin + "\nZm9v!\n" + kEnd, std::nullopt},
    {"OtherBlock", "-----BEGIN PUBLIC KEY-----\nZm9v\n-----END PUBLIC KEY-----", std::nullopt},
    {"Nothing", "", std::nullopt},
};
SDCB_NAMED_CASES(Pem, pemCases);

// --- the public key in a certificate ---

struct CertificateCase {
  const char* name;
  std::string_view pem;
  std::string_view spkiBase64;
  std::size_t offset;
};

class RealCertificate : public testing::TestWithParam<CertificateCase> {};

TEST_P(RealCertificate, GivesThePublicKeyAsOpensslWritesIt) {
  const CertificateCase& c = GetParam();
  const auto der = pemToDer(c.pem);
  ASSERT_TRUE(der);
  const auto spki = subjectPublicKeyInfo(*der);
  ASSERT_TRUE(spki);
  EXPECT_EQ(*spki, bytesOf(c.spkiBase64));
  // Comparing pointers, not only bytes, proves that the view points into der at the known offset.
  EXPECT_EQ(spki->data(), der->data() + c.offset);
}

// Every shorter prefix is cut somewhere inside an element, and a byte more is not the
// certificate alone.
TEST_P(RealCertificate, RefusesItCutAnywhereOrWithABytePastItsEnd) {
  const auto der = pemToDer(GetParam().pem);
  ASSERT_TRUE(der);
  for (std::size_t size = 0; size < der->size(); ++size)
    EXPECT_EQ(subjectPublicKeyInfo(std::string_view(*der).substr(0, size)), std::nullopt) << size;
  // One extra byte past a valid certificate must also be refused, so the outer element has to fill
  // the input exactly.
  EXPECT_EQ(subjectPublicKeyInfo(*der + '\0'), std::nullopt);
}

const CertificateCase certificateCases[] = {
    {"Rsa2048", kRsaPem, kRsaSpki, kRsaSpkiOffset},
    {"EcPrime256v1", kEcPem, kEcSpki, kEcSpkiOffset},
};
SDCB_NAMED_CASES(RealCertificate, certificateCases);

// Hand-made certificates: every element with its tag and a DER length worked out here.
std::string tlv(unsigned char tag, const std::string& contents) {
  std::string out(1, char(tag));
  const std::size_t n = contents.size();
  // DER length forms: up to 127 takes one byte, 128 to 255 takes 0x81 and one byte, and larger
  // takes 0x82 and two bytes, high byte first. For example, 300 content bytes give 0x82 0x01 0x2C.
  if (n < 0x80) {
    out += char(n);
  } else if (n < 0x100) {
    out += "\x81";
    out += char(n);
  } else {
    out += "\x82";
    out += char(n >> 8);
    out += char(n & 0xFF);
  }
  return out + contents;
}
// Joins the parts and wraps them under tag 0x30 with the length worked out by tlv.
std::string seq(const std::vector<std::string>& parts) {
  std::string contents;
  for (const auto& part : parts)
    contents += part;
  return tlv(0x30, contents);
}

// The tagged version element. VersionOne leaves it out and still expects the key.
const std::string kVersion = tlv(0xA0, tlv(0x02, "\x02"));
const std::string kSerial = tlv(0x02, "\x01");
const std::string kAlgorithm = seq({tlv(0x06, "\x2A\x03")});
const std::string kName = seq({});
// The smallest key element the walk accepts: the algorithm sequence followed by a three-byte
// element under tag 0x03, with nothing after it.
const std::string kSpki = seq({kAlgorithm, tlv(0x03, std::string("\x00\x04\x01", 3))});
// 300 content bytes force the 0x82 length form on the inner element, and the key sequence around
// it also needs more than one length byte.
const std::string kLongSpki = seq({kAlgorithm, tlv(0x03, std::string(300, '\x07'))});

// The outer sequence: the body, then the algorithm, then a one-byte element under tag 0x03 after
// it.
std::string certificate(const std::string& tbs) {
  return seq({tbs, kAlgorithm, tlv(0x03, std::string(1, '\0'))});
}
std::string tbsWith(const std::string& spki) {
  // The key comes seventh, after three empty sequences. SubjectMissing drops one of them, and the
  // key is then no longer where the walk looks.
  return seq({kVersion, kSerial, kAlgorithm, kName, kName, kName, spki});
}

struct HandMadeCase {
  const char* name;
  std::string der;
  std::optional<std::string> spki;
};

class HandMadeCertificate : public testing::TestWithParam<HandMadeCase> {};

TEST_P(HandMadeCertificate, GivesThePublicKeyOnlyWhenEveryElementFits) {
  const HandMadeCase& c = GetParam();
  const auto spki = subjectPublicKeyInfo(c.der);
  // Converting the found view to an owned optional string lets a refusal match an expected nullopt
  // with a single EXPECT_EQ.
  EXPECT_EQ(spki ? std::optional<std::string>(*spki) : std::nullopt, c.spki);
}

// A byte of s replaced.
std::string with(std::string s, std::size_t at, char byte) {
  // at() throws for an index past the end, so a case that names a missing byte fails loudly
  // instead of writing out of bounds.
  s.at(at) = byte;
  return s;
}

// 46 bytes in all. The body is 35 bytes, plus the 6-byte algorithm and the 3-byte trailing
// element, so kGood[1] is the short length 44 that the cases below raise or lower by one. Byte 2
// is the body's own tag.
const std::string kGood = certificate(tbsWith(kSpki));

// Lengths must be definite and in their shortest form, so 0x80, 0x81 before 44, 0x82 with a
// leading zero, five length bytes and a length beyond the data are all refused. So are a
// multi-byte tag, a wrong tag on the outer sequence, the body, the serial or the key, and a key
// sequence with anything after its 0x03 element.
const HandMadeCase handMadeCases[] = {
    {"Minimal", kGood, kSpki},
    {"VersionOne", certificate(seq({kSerial, kAlgorithm, kName, kName, kName, kSpki})), kSpki},
    {"LongFormLengths", certificate(tbsWith(kLongSpki)), kLongSpki},
    {"ExtensionsAfterTheKey",
     certificate(
         seq({kVersion, kSerial, kAlgorithm, kName, kName, kName, kSpki, tlv(0xA3, seq({}))})),
     kSpki},
    {"Empty", "", std::nullopt},
    {"OneByte", "\x30", std::nullopt},
    {"OuterNotASequence", with(kGood, 0, '\x31'), std::nullopt},
    {"OuterLengthPastTheEnd", with(kGood, 1, char(kGood[1] + 1)), std::nullopt},
    {"OuterLengthShort", with(kGood, 1, char(kGood[1] - 1)), std::nullopt},
    {"IndefiniteLength", "\x30\x80" + kGood.substr(2) + std::string(2, '\0'), std::nullopt},
    {"LongFormForAShortLength", "\x30\x81" + kGood.substr(1), std::nullopt},
    {"LengthWithALeadingZero", "\x30\x82" + std::string(1, '\0') + kGood.substr(1), std::nullopt},
    {"FiveLengthBytes", "\x30\x85\x01\x00\x00\x00\x00"s, std::nullopt},
    {"HugeLength", "\x30\x84\xFF\xFF\xFF\xFF" + kGood.substr(2), std::nullopt},
    {"LengthBytesCut", "\x30\x82\x01", std::nullopt},
    {"MultiByteTag", "\x3F\x01\x00"s, std::nullopt},
    {"TbsNotASequence", with(kGood, 2, '\x31'), std::nullopt},
    {"SerialNotAnInteger",
     certificate(seq({kVersion, kAlgorithm, kAlgorithm, kName, kName, kName, kSpki})),
     std::nullopt},
    {"SubjectMissing", certificate(seq({kVersion, kSerial, kAlgorithm, kName, kName, kSpki})),
     std::nullopt},
    {"KeyMissing", certificate(seq({kVersion, kSerial, kAlgorithm, kName, kName, kName})),
     std::nullopt},
    {"KeyNotASequence",
     certificate(tbsWith(tlv(0x31, kAlgorithm + tlv(0x03, std::string(1, '\0'))))), std::nullopt},
    {"KeyWithoutItsBitString", certificate(tbsWith(seq({kAlgorithm}))), std::nullopt},
    {"KeyWithAnOctetString",
     certificate(tbsWith(seq({kAlgorithm, tlv(0x04, std::string(1, '\0'))}))), std::nullopt},
    {"KeyWithMoreAfterIt",
     certificate(tbsWith(seq({kAlgorithm, tlv(0x03, std::string(1, '\0')), kSerial}))),
     std::nullopt},
    // The key's length reaches past the end of its certificate body, into bytes that follow it.
    {"InnerLengthPastItsElement",
     certificate(tlv(0x30, kVersion + kSerial + kAlgorithm + kName + kName + kName + "\x30\x04")),
     std::nullopt},
};
SDCB_NAMED_CASES(HandMadeCertificate, handMadeCases);

} // namespace
} // namespace sdcb
