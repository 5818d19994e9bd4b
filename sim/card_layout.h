#pragma once
// Where a file of the card lives: the server names it "/mnt/<relative path>", the card folder
// holds it at "<card folder>/<relative path>".
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sdcb::sim {

inline constexpr std::string_view kMountPrefix = "/mnt/";

// The card file that a server path names, or nothing when the path does not begin with "/mnt/",
// is empty after it, or holds a "." or ".." segment, a backslash or a NUL (never leaves the card).
std::optional<std::filesystem::path> cardFileOf(const std::filesystem::path& cardDir,
                                                std::string_view serverPath);

// The server path of a file given relative to the card folder ("sd/x.avi" -> "/mnt/sd/x.avi").
std::string serverPathOf(const std::filesystem::path& relativePath);

} // namespace sdcb::sim
