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
  std::string error;  // why the text cannot be used; it never repeats the text
};

// A typed "http://" or "https://" at the start is recognised in any letter case; an address
// without a scheme is plain HTTP. Any other scheme is refused, so that nothing is sent to it.
// The rest must be a host (a name or IPv4 address of letters, digits, "-", "." and "_", or an
// IPv6 address in brackets), an optional ":" and port (1 to 65535) and an optional path prefix
// starting with "/": no white space, no control or invisible character, no "@" anywhere (a login
// typed into the address would take the place of the host the user meant), no backslash. The
// login comes from its own fields only.
ServerAddress parseServerAddress(std::string_view addressText);

struct CommandAddress {
  std::string url;     // with the login, as the window keeps it; empty when refused
  std::string address; // the same without the login: where a fetcher sends the request
  std::string error;   // as in ServerAddress
};

// The address of a server command: scheme, "://", the credentials and "@", the rest of the
// address text and the command path, without a separator. Nothing is trimmed or escaped.
// A fetcher navigates to address and sends the login beside it, to that host only.
CommandAddress commandAddress(std::string_view addressText, std::string_view user,
                              std::string_view password, std::string_view commandPath);

// The address of a file on the card: scheme, "://", the rest of the address text and the entry.
// It carries no credentials. Empty when the address text is refused.
std::string fileAddress(std::string_view addressText, std::string_view entry);

// The server as the download ledger knows it: scheme, "://", host and port as typed, without the
// path prefix (and never a login, which the address cannot hold). Empty when the text is refused.
std::string serverOrigin(std::string_view addressText);

// Why a request failed, for the user: a refused login (HTTP 401) says where to look.
std::string withLoginHint(std::string_view why);

} // namespace sdcb
