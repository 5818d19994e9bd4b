#include "transfer/target_name.h"

namespace sdcb {

namespace {

std::string_view afterLast(std::string_view text, char separator) {
  const std::size_t pos = text.rfind(separator);
  return pos == std::string_view::npos ? text : text.substr(pos + 1);
}

// The text in quotes, with a NUL written as \0 so that the message stays readable.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    out += c == '\0' ? std::string_view("\\0") : std::string_view(&c, 1);
  }
  return out + "\"";
}

// Why name cannot be written inside the download folder, or an empty text when it can.
std::string refusal(std::string_view name) {
  if (name.empty()) {
    return "no file name";
  }
  if (name == "." || name == "..") {
    return "the file name " + quoted(name) + " names a folder, not a file";
  }
  if (name.find('\0') != std::string_view::npos) {
    return "the file name holds a NUL character";
  }
  if (name.find_first_of("/\\") != std::string_view::npos) {
    return "the file name " + quoted(name) + " holds a path separator";
  }
  return {};
}

} // namespace

std::string lastSegment(std::string_view address) {
  return std::string(afterLast(afterLast(address, '/'), '\\'));
}

TargetName targetName(std::string_view address, std::string_view targetFilename) {
  const bool fromAddress = targetFilename.empty();
  std::string name = fromAddress ? lastSegment(address) : std::string(targetFilename);
  std::string why = refusal(name);
  if (why.empty()) {
    return {std::move(name), {}};
  }
  if (fromAddress) {
    why += " in the address " + quoted(address);
  }
  return {{}, std::move(why)};
}

std::string targetPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && path.back() != '/') {
    path += '/';
  }
  path += name;
  return path;
}

std::string NameReservations::reserve(std::string_view name) {
  std::string candidate(name);
  if (m_taken.insert(candidate).second) {
    return candidate;
  }
  // The extension starts at the last dot that is not the name's first character.
  const std::size_t dot = name.rfind('.');
  const bool hasExtension = dot != std::string_view::npos && dot != 0;
  const std::string_view stem = hasExtension ? name.substr(0, dot) : name;
  const std::string_view extension = hasExtension ? name.substr(dot) : std::string_view{};
  // Counting on from the last number given for this name keeps many equal names linear.
  const auto next = m_nextNumber.try_emplace(std::string(name), 2u).first;
  for (;; ++next->second) {
    candidate =
        std::string(stem) + " (" + std::to_string(next->second) + ")" + std::string(extension);
    if (m_taken.insert(candidate).second) {
      ++next->second;
      return candidate;
    }
  }
}

} // namespace sdcb
