#pragma once

#include <string>
#include <string_view>

namespace sdcb {

// The server's command paths, appended to a command address as they are.
inline constexpr std::string_view kStoragePath = "/goform/storage?cmd=get&file.count",
                                  kSystemInfoPath = "/goform/systeminfo?cmd=get",
                                  kRestartPath = "/goform/maintenance?cmd=set&restart=yes";

// The address text as the user typed it, taken apart.
struct ServerAddress {
  std::string scheme; // "http" or "https", in lower case; empty when refused
  std::string rest;   // what follows the scheme's "://" (host, optional port, ...), as typed
  std::string error;  // why the text cannot be used; it never repeats more than the scheme
};

// A typed "http://" or "https://" at the start is recognised in any letter case; an address
// without a scheme is plain HTTP. Any other scheme is refused, so that nothing is sent to it.
ServerAddress parseServerAddress(std::string_view addressText);

struct CommandAddress {
  std::string url;   // empty when refused
  std::string error; // as in ServerAddress
};

// The address of a server command: scheme, "://", the credentials and "@", the rest of the
// address text and the command path, without a separator. Nothing is trimmed or escaped.
CommandAddress commandAddress(std::string_view addressText, std::string_view user,
                              std::string_view password, std::string_view commandPath);

// The address of a file on the card: scheme, "://", the rest of the address text and the entry.
// It carries no credentials. Empty when the address text is refused.
std::string fileAddress(std::string_view addressText, std::string_view entry);

struct UserInfoSplit {
  std::string address; // the address without the user information and its "@"
  std::string user;
  std::string password;
  bool hadUserInfo = false;
};

// Takes the credentials back out of a command address so that a fetcher can send them as HTTP
// Basic authorization: unescaped, they cannot travel inside a URL when they hold "@", ":" or "/".
// The user information runs from a leading "http://" or "https://" (any case) to the last "@"
// of the address, since command paths never hold "@" but a password may; the user name ends at
// its first ":". An address without both is returned unchanged with hadUserInfo false.
// Only the page fetcher stand-in (platform/web_browser) uses this; the window never calls it.
UserInfoSplit splitUserInfo(std::string_view address);

} // namespace sdcb
