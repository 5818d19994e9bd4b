#pragma once
// HTTP Basic authorization: "Basic " and base64 of "user:password".
#include <optional>
#include <string>
#include <string_view>

namespace sdcb::sim {

struct Login {
  std::string user;
  std::string password;
};

// The login an Authorization header value carries; nothing when it is not a valid Basic one.
// The user name ends at the first ":", so the password may hold ":" itself.
std::optional<Login> parseBasicAuthorization(std::string_view headerValue);

} // namespace sdcb::sim
