/*
 * Gives the window title: program name, a space, then version, written as one literal.
 */
#include "app/app_info.h"

namespace sdcb {
std::string_view windowTitle() {
  return "SD Card Browser 1.0.0";
}
} // namespace sdcb
