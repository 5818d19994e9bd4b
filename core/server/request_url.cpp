/*
 * Checks a server address as the user typed it and builds request addresses from it.
 * parseServerAddress splits off an optional http or https scheme with typedSchemeLength, then lets
 * refusalOf judge the host, port and path. commandAddress, fileAddress and serverOrigin each parse
 * the text again and assemble their result from the scheme and the rest as typed. Error texts name
 * at most a refused scheme, never the rest of the text.
 */
#include "core/server/request_url.h"

#include "core/transfer/name_encoding.h"

#include <algorithm>
#include <cctype>

namespace sdcb {

namespace {

constexpr std::string_view kSeparator = "://";

char lower(char c) {
  // The cast to unsigned char keeps a negative char, which std::tolower would not accept, out of
  // the call.
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool isSchemeChar(char c, bool first) {
  const auto u = static_cast<unsigned char>(c);
  if (std::isalpha(u)) return true;
  // The first character must be a letter; later ones may also be digits, "+", "-" or ".".
  return !first && (std::isdigit(u) || c == '+' || c == '-' || c == '.');
}

// The length of a scheme name at the start of text that is followed by "://", or 0.
std::size_t typedSchemeLength(std::string_view text) {
  const std::size_t sep = text.find(kSeparator);
  // With "://" at the very start there is no scheme; the whole text is then taken as the rest, and
  // refusalOf finds no host in it.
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

// Why the host, port and path of an address cannot be used, or an empty text. The message
// names what is wrong, never the text itself: it may hold a password typed into the wrong field.
std::string refusalOf(std::string_view rest) {
  const auto has = [rest](auto test) { return std::any_of(rest.begin(), rest.end(), test); };
  if (has([](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }) ||
      holdsInvisibleCharacter(rest))
    return "the server address must not hold control or invisible characters";
  if (has([](char c) { return c == ' '; })) return "the server address must not hold white space";
  if (has([](char c) { return c == '@'; }))
    return "the server address must not hold \"@\": the user name and the password have "
           "fields of their own";
  if (has([](char c) { return c == '\\'; })) return "the server address must not hold a backslash";
  // Everything before the first "/" is the host and optional port; with no "/" the whole text is.
  const std::size_t pathAt = rest.find('/');
  std::string_view hostPort = rest.substr(0, pathAt);
  if (hostPort.empty()) return "the server address names no host";
  std::string_view port;
  if (hostPort.front() == '[') {
    const std::size_t close = hostPort.find(']');
    const std::string_view inside =
        close == std::string_view::npos ? std::string_view() : hostPort.substr(1, close - 1);
    if (inside.empty() || !std::all_of(inside.begin(), inside.end(), [](char c) {
          return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
        }))
      return "an IPv6 address in brackets holds only hexadecimal digits, \":\" and \".\"";
    // Here close is known to be found, because a non-empty inside needs it.
    const std::string_view after = hostPort.substr(close + 1);
    if (!after.empty() && after.front() != ':')
      return "after an IPv6 address in brackets only \":\" and a port may follow";
    if (!after.empty()) port = after.substr(1);
    // "[::1]:" would leave an empty port that the check below skips, so it is refused here.
    if (after.size() == 1) return "the port must be a number from 1 to 65535";
  } else {
    const std::size_t colon = hostPort.find(':');
    const std::string_view host = hostPort.substr(0, colon);
    if (host.empty()) return "the server address names no host";
    // A second colon, as in "a:1:2", goes into the port text "1:2" and fails the digit check
    // below.
    if (!std::all_of(host.begin(), host.end(), [](char c) {
          return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
        }))
      return "the server's name may hold only letters, digits, \"-\", \".\" and \"_\" (an "
             "IPv6 address goes in brackets)";
    if (colon != std::string_view::npos) {
      port = hostPort.substr(colon + 1);
      // "host:" is refused for the same reason as an empty port after brackets.
      if (port.empty()) return "the port must be a number from 1 to 65535";
    }
  }
  if (!port.empty()) {
    // At most five digits keeps std::stoul from throwing or overflowing; "0" and "65536" then fail
    // the range test.
    const bool digits = port.size() <= 5 && std::all_of(port.begin(), port.end(), [](char c) {
                          return std::isdigit(static_cast<unsigned char>(c));
                        });
    if (!digits || std::stoul(std::string(port)) < 1 || std::stoul(std::string(port)) > 65535)
      return "the port must be a number from 1 to 65535";
  }
  return {};
}

} // namespace

ServerAddress parseServerAddress(std::string_view addressText) {
  ServerAddress parsed;
  const std::size_t length = typedSchemeLength(addressText);
  std::string scheme = "http";
  std::string_view rest = addressText;
  if (length > 0) {
    scheme = lowerCopy(addressText.substr(0, length));
    if (scheme != "http" && scheme != "https") {
      // Only the scheme is named: the rest of the text may hold a login.
      parsed.error = "the address must start with http:// or https:// (or name only the host), "
                     "not " +
                     std::string(addressText.substr(0, length)) + "://";
      return parsed;
    }
    // The rest keeps the letter case it was typed in.
    rest = addressText.substr(length + kSeparator.size());
  }
  if (std::string why = refusalOf(rest); !why.empty()) {
    parsed.error = std::move(why);
    return parsed;
  }
  parsed.scheme = std::move(scheme);
  parsed.rest = std::string(rest);
  return parsed;
}

CommandAddress commandAddress(std::string_view addressText, std::string_view user,
                              std::string_view password, std::string_view commandPath) {
  ServerAddress parsed = parseServerAddress(addressText);
  // On refusal both url and address stay empty and only error is set.
  if (!parsed.error.empty()) return {{}, {}, std::move(parsed.error)};
  CommandAddress result;
  std::string& url = result.url;
  // The 2 counts the ":" between user and password and the "@" after them.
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
  result.address = parsed.scheme + std::string(kSeparator) + parsed.rest + std::string(commandPath);
  return result;
}

std::string fileAddress(std::string_view addressText, std::string_view entry) {
  const ServerAddress parsed = parseServerAddress(addressText);
  // A refused address text gives an empty result rather than an error text.
  if (!parsed.error.empty()) return {};
  std::string url;
  url.reserve(parsed.scheme.size() + kSeparator.size() + parsed.rest.size() + entry.size());
  url += parsed.scheme;
  url += kSeparator;
  url += parsed.rest;
  url += entry;
  return url;
}

std::string serverOrigin(std::string_view addressText) {
  const ServerAddress parsed = parseServerAddress(addressText);
  if (!parsed.error.empty()) return {};
  const std::string_view rest = parsed.rest;
  return parsed.scheme + std::string(kSeparator) + std::string(rest.substr(0, rest.find('/')));
}

std::string withLoginHint(std::string_view why) {
  std::string text(why);
  // Only a text that begins with the status code gets the hint.
  if (why.starts_with("401")) text += " (check the user name and password)";
  return text;
}

} // namespace sdcb
