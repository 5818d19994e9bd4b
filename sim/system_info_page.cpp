#include "sim/system_info_page.h"

#include <array>
#include <cstdio>
#include <utility>

namespace sdcb::sim {
namespace {

constexpr int kCameras = 4;

using Line = std::pair<const char*, const char*>;

// The box as a whole; "system.uptime" is inserted after the time settings.
constexpr std::array kSystem = {
    Line{"system.model", "GXV3504"},
    Line{"system.name", "videoserver-sim"},
    Line{"system.hardware", "V1.2A"},
    Line{"system.partnumber", "9610002712A"},
    Line{"system.bootloader", "1.0.0.7"},
    Line{"system.core", "1.0.3.30"},
    Line{"system.base", "1.0.3.30"},
    Line{"system.firmware", "1.0.3.30"},
    Line{"system.mac", "00:0B:82:3A:50:04"},
    Line{"system.serial", "2015042400417"},
    Line{"system.channels", "4"},
    Line{"system.language", "de"},
    Line{"time.ntp", "1"},
    Line{"time.ntp_server", "pool.ntp.org"},
    Line{"time.zone", "GMT+01:00"},
    Line{"time.dst", "1"},
    Line{"network.dhcp", "0"},
    Line{"network.ip", "192.168.0.100"},
    Line{"network.netmask", "255.255.255.0"},
    Line{"network.gateway", "192.168.0.1"},
    Line{"network.dns1", "192.168.0.1"},
    Line{"network.dns2", "8.8.8.8"},
    Line{"network.http_port", "80"},
    Line{"network.https_port", "443"},
    Line{"network.rtsp_port", "554"},
    Line{"network.upnp", "1"},
    Line{"network.ddns", "0"},
    Line{"sdcard.state", "mounted"},
    Line{"sdcard.filesystem", "vfat"},
    Line{"sdcard.overwrite", "1"},
    Line{"alarm.input1", "normally open"},
    Line{"alarm.input2", "normally open"},
    Line{"alarm.output1", "off"},
    Line{"audio.codec", "G.711U"},
    Line{"audio.input_gain", "6"},
};

// Each camera's settings; the first channel records at full size, the others at CIF.
constexpr std::array kCamera = {
    Line{"name", nullptr},
    Line{"signal", "present"},
    Line{"video_standard", "PAL"},
    Line{"codec", "H.264"},
    Line{"resolution", nullptr},
    Line{"framerate", "25"},
    Line{"bitrate", nullptr},
    Line{"bitrate_mode", "CBR"},
    Line{"gop", "50"},
    Line{"secondary_codec", "MJPEG"},
    Line{"secondary_resolution", "QCIF"},
    Line{"secondary_framerate", "5"},
    Line{"brightness", "50"},
    Line{"contrast", "50"},
    Line{"saturation", "50"},
    Line{"osd_time", "1"},
    Line{"osd_text", nullptr},
    Line{"motion_detection", "1"},
    Line{"motion_sensitivity", "3"},
    Line{"record_mode", "motion"},
    Line{"prerecord_seconds", "5"},
    Line{"snapshot_interval", "60"},
};

std::string cameraValue(const std::string& key, int camera) {
  const bool full = camera == 1;
  if (key == "name") return "Kamera " + std::to_string(camera);
  if (key == "resolution") return full ? "D1" : "CIF";
  if (key == "bitrate") return full ? "2048" : "512";
  if (key == "osd_text") return "CAM" + std::to_string(camera);
  return {};
}

std::string uptimeText(std::uint64_t seconds) {
  char text[48];
  std::snprintf(text, sizeof text, "%llu days %02u:%02u:%02u",
                static_cast<unsigned long long>(seconds / 86400),
                static_cast<unsigned>(seconds / 3600 % 24),
                static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60));
  return text;
}

} // namespace

std::string systemInfoPage(std::uint64_t uptimeSeconds) {
  // The first line carries nothing; the tool drops the first line of every page it captures.
  std::string page = "var systeminfo = {\r\n";
  const auto add = [&page](const std::string& key, const std::string& value) {
    page += key + "=" + value + "\r\n";
  };
  for (const auto& [key, value] : kSystem) {
    add(key, value);
    if (std::string(key) == "time.dst") add("system.uptime", uptimeText(uptimeSeconds));
  }
  for (int camera = 1; camera <= kCameras; ++camera) {
    const std::string prefix = "camera" + std::to_string(camera) + ".";
    for (const auto& [key, value] : kCamera)
      add(prefix + key, value ? std::string(value) : cameraValue(key, camera));
  }
  return page;
}

} // namespace sdcb::sim
