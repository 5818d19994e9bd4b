#include "server/request_url.h"

#include <algorithm>
#include <cctype>

namespace sdcb {

namespace {

constexpr std::string_view kScheme = "http://";

bool startsWithSchemeAnyCase(std::string_view address) {
  if (address.size() < kScheme.size()) return false;
  return std::equal(kScheme.begin(), kScheme.end(), address.begin(), [](char a, char b) {
    return a == std::tolower(static_cast<unsigned char>(b));
  });
}

} // namespace

std::string commandAddress(std::string_view addressText, std::string_view user,
                           std::string_view password, std::string_view commandPath) {
  std::string result;
  result.reserve(kScheme.size() + user.size() + password.size() + 2 + addressText.size() +
                 commandPath.size());
  const std::size_t scheme = addressText.find(kScheme);
  std::string_view rest = addressText;
  if (scheme == std::string_view::npos) {
    result += kScheme;
  } else {
    const std::size_t afterScheme = scheme + kScheme.size();
    result += addressText.substr(0, afterScheme);
    rest = addressText.substr(afterScheme);
  }
  result += user;
  result += ':';
  result += password;
  result += '@';
  result += rest;
  result += commandPath;
  return result;
}

std::string fileAddress(std::string_view addressText, std::string_view entry) {
  std::string joined;
  joined.reserve(kScheme.size() + addressText.size() + entry.size());
  joined += addressText;
  joined += entry;
  if (joined.find(kScheme) == std::string::npos) joined.insert(0, kScheme);
  return joined;
}

UserInfoSplit splitUserInfo(std::string_view address) {
  UserInfoSplit split;
  const std::size_t at = address.rfind('@');
  if (!startsWithSchemeAnyCase(address) || at == std::string_view::npos || at < kScheme.size()) {
    split.address = std::string(address);
    return split;
  }
  const std::string_view userInfo = address.substr(kScheme.size(), at - kScheme.size());
  const std::size_t colon = userInfo.find(':');
  split.user = std::string(userInfo.substr(0, colon));
  if (colon != std::string_view::npos) split.password = std::string(userInfo.substr(colon + 1));
  split.address.reserve(address.size() - userInfo.size() - 1);
  split.address += address.substr(0, kScheme.size());
  split.address += address.substr(at + 1);
  split.hadUserInfo = true;
  return split;
}

} // namespace sdcb
