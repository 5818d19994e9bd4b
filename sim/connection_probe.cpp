/*
 * Locates and inspects the socket behind a connection on Linux. connectionSocket walks this
 * process's open descriptors under /proc/self/fd and matches their local and peer ports.
 * peerClosed polls a descriptor without waiting to see whether the peer has hung up.
 */
#include "sim/connection_probe.h"

#include <filesystem>
#include <string>
#include <system_error>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace sdcb::sim {
namespace {

int portOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET)
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6)
    return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return -1;
}

} // namespace

std::optional<int> connectionSocket(int localPort, int remotePort) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    int fd = -1;
    try {
      fd = std::stoi(entry.path().filename().string());
    } catch (const std::exception&) {
      continue;
    }
    sockaddr_storage local{};
    sockaddr_storage peer{};
    socklen_t localLength = sizeof local;
    socklen_t peerLength = sizeof peer;
    // Descriptors that are not connected sockets fail one of these two calls and are skipped.
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0) continue;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) continue;
    // Only ports are compared, not addresses, and the first matching descriptor wins.
    if (portOf(local) == localPort && portOf(peer) == remotePort) return fd;
  }
  return std::nullopt;
}

bool peerClosed(int socket) {
  // The peer's FIN, even behind unread bytes: a TLS client sends its close alert first.
  pollfd watched{socket, POLLRDHUP, 0};
  const int ready = poll(&watched, 1, 0);
  // An interrupted poll counts as still open; any other poll failure counts as closed.
  if (ready < 0) return errno != EINTR;
  return ready > 0 && (watched.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

} // namespace sdcb::sim
