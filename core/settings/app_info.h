#pragma once
// The program's name and version, as shown in its title bar.
#include "core/settings/app_version.h"

#include <string_view>

namespace sdcb {
inline constexpr std::string_view kAppName = "SD Card Browser";
inline constexpr std::string_view kAppVersion = SDCB_VERSION;
std::string_view windowTitle();
} // namespace sdcb
