#pragma once
// How long a page fetch or a download may receive nothing before it fails, unless told otherwise.

namespace sdcb {

inline constexpr int kDefaultStallTimeoutMs = 60'000;

} // namespace sdcb
