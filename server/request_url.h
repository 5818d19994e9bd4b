#pragma once

#include <string>
#include <string_view>

namespace sdcb {

// The server's command paths, appended to a command address as they are.
inline constexpr std::string_view kStoragePath = "/goform/storage?cmd=get&file.count",
                                  kSystemInfoPath = "/goform/systeminfo?cmd=get",
                                  kRestartPath = "/goform/maintenance?cmd=set&restart=yes";

// The address of a server command: the credentials go right after the first "http://" of the
// address text (case-sensitive), or "http://" and the credentials are put in front of it. Nothing
// is trimmed or escaped; the command path follows without a separator.
std::string commandAddress(std::string_view addressText, std::string_view user,
                           std::string_view password, std::string_view commandPath);

// The address of a file on the card: the address text followed by the entry, with "http://" put
// in front when the joined text holds none. It carries no credentials.
std::string fileAddress(std::string_view addressText, std::string_view entry);

struct UserInfoSplit {
  std::string address; // the address without the user information and its "@"
  std::string user;
  std::string password;
  bool hadUserInfo = false;
};

// Takes the credentials back out of a command address so that a fetcher can send them as HTTP
// Basic authorization: unescaped, they cannot travel inside a URL when they hold "@", ":" or "/".
// The user information runs from a leading "http://" (any case) to the last "@" of the address,
// since command paths never hold "@" but a password may; the user name ends at its first ":".
// An address without both is returned unchanged with hadUserInfo false.
UserInfoSplit splitUserInfo(std::string_view address);

} // namespace sdcb
