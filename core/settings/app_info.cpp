/*
 * Joins the program name and the SDCB_VERSION literal at compile time.
 */
#include "core/settings/app_info.h"

namespace sdcb {
std::string_view windowTitle() {
  return "SD Card Browser " SDCB_VERSION;
}
} // namespace sdcb
