// The certificate walk and the text forms of pins over any bytes: the input is taken as a DER
// certificate, as a PEM file, as base64 and as a pin, as a server or a settings file may send it.
#include "check.h"

#include "core/server/key_pin.h"

#include <cstdint>
#include <string>
#include <string_view>

using namespace sdcb;
using sdcb::fuzz::within;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // A key found lies inside the certificate, is a whole SEQUENCE element, and is found the same
  // way in the DER that its PEM form gives back.
  if (const auto spki = subjectPublicKeyInfo(input)) {
    FUZZ_CHECK(within(*spki, input));
    FUZZ_CHECK(spki->size() >= 2 && spki->front() == '\x30');
    const std::string pem =
        "-----BEGIN CERTIFICATE-----\n" + encodeBase64(input) + "\n-----END CERTIFICATE-----\n";
    const auto der = pemToDer(pem);
    FUZZ_CHECK(der && *der == input);
    const auto again = subjectPublicKeyInfo(*der);
    FUZZ_CHECK(again && *again == *spki);
  }

  // Whatever a PEM block holds is bytes that encode back to its body.
  if (const auto der = pemToDer(input)) {
    FUZZ_CHECK(!der->empty());
    FUZZ_CHECK(decodeBase64(encodeBase64(*der)) == *der);
    (void)subjectPublicKeyInfo(*der);
  }

  // Base64 has one spelling per byte string: what decodes encodes back to the same text.
  FUZZ_CHECK(decodeBase64(encodeBase64(input)) == std::string(input));
  if (const auto bytes = decodeBase64(input)) FUZZ_CHECK(encodeBase64(*bytes) == input);

  // A pin is exactly what keyPin writes for some digest.
  if (isKeyPin(input)) {
    const auto digest = decodeBase64(input.substr(kKeyPinPrefix.size()));
    FUZZ_CHECK(digest && digest->size() == 32 && keyPin(*digest) == input);
  }
  if (size == 32) FUZZ_CHECK(isKeyPin(keyPin(input)));
  return 0;
}
