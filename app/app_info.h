#pragma once
// The program's name and version, as shown in its title bar.
#include <string_view>

namespace sdcb {
inline constexpr std::string_view kAppName = "SD Card Browser";
inline constexpr std::string_view kAppVersion = "1.0.0";
std::string_view windowTitle();
} // namespace sdcb
