#pragma once
// The system information page of the simulated video server: firmware, network and the
// settings of its four cameras, one "key=value" line each, longer than a screen.
#include <cstdint>
#include <string>

namespace sdcb::sim {

// uptimeSeconds: how long the server has been up, shown as the box shows it.
std::string systemInfoPage(std::uint64_t uptimeSeconds);

} // namespace sdcb::sim
