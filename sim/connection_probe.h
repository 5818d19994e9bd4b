#pragma once
// Finds the socket of a request's connection, so that a request held without an answer can
// notice that its client went away, and can be dropped without an answer when the server ends.
#include <optional>

namespace sdcb::sim {

// The descriptor of the connected socket between localPort and remotePort on loopback.
std::optional<int> connectionSocket(int localPort, int remotePort);

// True when the peer has closed its end (or the socket failed).
bool peerClosed(int socket);

} // namespace sdcb::sim
