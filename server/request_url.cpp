/*
 * Takes a typed server address apart into a scheme and the rest, then builds request addresses
 * from those parts. A scheme counts only when the text before the first "://" is a valid scheme
 * name. Without one, the address is plain http, and any scheme other than http or https is
 * refused. commandAddress puts the credentials into the address, and splitUserInfo takes them back
 * out.
 */
#include "server/request_url.h"

#include <algorithm>
#include <cctype>

namespace sdcb {

namespace {

constexpr std::string_view kSeparator = "://";

char lower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// A letter must come first; after it, letters, digits, '+', '-' and '.' are allowed, as in URL
// scheme syntax.
bool isSchemeChar(char c, bool first) {
  const auto u = static_cast<unsigned char>(c);
  if (std::isalpha(u)) return true;
  return !first && (std::isdigit(u) || c == '+' || c == '-' || c == '.');
}

// The length of a scheme name at the start of text that is followed by "://", or 0.
std::size_t typedSchemeLength(std::string_view text) {
  const std::size_t sep = text.find(kSeparator);
  // A text that starts with "://" has no scheme name and is handled as having no scheme.
  if (sep == std::string_view::npos || sep == 0) return 0;
  for (std::size_t i = 0; i < sep; ++i) {
    if (!isSchemeChar(text[i], i == 0)) return 0;
  }
  return sep;
}

std::string lowerCopy(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), lower);
  return out;
}

} // namespace

ServerAddress parseServerAddress(std::string_view addressText) {
  ServerAddress parsed;
  const std::size_t length = typedSchemeLength(addressText);
  if (length == 0) {
    parsed.scheme = "http";
    parsed.rest = std::string(addressText);
    return parsed;
  }
  const std::string scheme = lowerCopy(addressText.substr(0, length));
  if (scheme != "http" && scheme != "https") {
    // Only the scheme is named: the rest of the text may hold a login.
    parsed.error = "the address must start with http:// or https:// (or name only the host), "
                   "not " +
                   std::string(addressText.substr(0, length)) + "://";
    return parsed;
  }
  parsed.scheme = scheme;
  parsed.rest = std::string(addressText.substr(length + kSeparator.size()));
  return parsed;
}

CommandAddress commandAddress(std::string_view addressText, std::string_view user,
                              std::string_view password, std::string_view commandPath) {
  ServerAddress parsed = parseServerAddress(addressText);
  if (!parsed.error.empty()) return {{}, std::move(parsed.error)};
  CommandAddress result;
  std::string& url = result.url;
  // The 2 accounts for the ':' and '@' placed around the password.
  url.reserve(parsed.scheme.size() + kSeparator.size() + user.size() + password.size() + 2 +
              parsed.rest.size() + commandPath.size());
  url += parsed.scheme;
  url += kSeparator;
  url += user;
  url += ':';
  url += password;
  url += '@';
  url += parsed.rest;
  url += commandPath;
  return result;
}

std::string fileAddress(std::string_view addressText, std::string_view entry) {
  const ServerAddress parsed = parseServerAddress(addressText);
  if (!parsed.error.empty()) return {};
  std::string url;
  url.reserve(parsed.scheme.size() + kSeparator.size() + parsed.rest.size() + entry.size());
  url += parsed.scheme;
  url += kSeparator;
  url += parsed.rest;
  url += entry;
  return url;
}

UserInfoSplit splitUserInfo(std::string_view address) {
  UserInfoSplit split;
  const std::size_t schemeLength = typedSchemeLength(address);
  // When no scheme is found, the length is 0 and the scheme is empty; the check below then returns
  // the address unchanged.
  const std::string scheme = lowerCopy(address.substr(0, schemeLength));
  const std::size_t userFrom = schemeLength + kSeparator.size();
  const std::size_t at = address.rfind('@');
  if ((scheme != "http" && scheme != "https") || at == std::string_view::npos || at < userFrom) {
    split.address = std::string(address);
    return split;
  }
  const std::string_view userInfo = address.substr(userFrom, at - userFrom);
  const std::size_t colon = userInfo.find(':');
  split.user = std::string(userInfo.substr(0, colon));
  if (colon != std::string_view::npos) split.password = std::string(userInfo.substr(colon + 1));
  // The final length is the original minus the user information and its '@'.
  split.address.reserve(address.size() - userInfo.size() - 1);
  split.address += address.substr(0, userFrom);
  split.address += address.substr(at + 1);
  split.hadUserInfo = true;
  return split;
}

} // namespace sdcb
