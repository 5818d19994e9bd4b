/*
 * Builds a deterministic card. cardEntries derives the file names from the options alone, and
 * generateCard writes each of them. The names come from spread, which gives each (day, camera)
 * slot its share of files at increasing times drawn from one mt19937 seeded by the options,
 * recordings first and snapshots after. A recording holds a RIFF header naming the file plus
 * filler seeded by a hash of its path; a snapshot holds the embedded picture with a comment naming
 * the file.
 */
#include "sim/card_generator.h"

#include "sim/card_layout.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>

namespace sdcb::sim {
namespace {

// A 32x24 baseline JPEG (sky, sun and grass), made once with ImageMagick.
constexpr std::array<unsigned char, 392> kPicture = {
    0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01,
    0x00, 0x01, 0x00, 0x00, 0xff, 0xdb, 0x00, 0x43, 0x00, 0x0d, 0x09, 0x0a, 0x0b, 0x0a, 0x08, 0x0d,
    0x0b, 0x0a, 0x0b, 0x0e, 0x0e, 0x0d, 0x0f, 0x13, 0x20, 0x15, 0x13, 0x12, 0x12, 0x13, 0x27, 0x1c,
    0x1e, 0x17, 0x20, 0x2e, 0x29, 0x31, 0x30, 0x2e, 0x29, 0x2d, 0x2c, 0x33, 0x3a, 0x4a, 0x3e, 0x33,
    0x36, 0x46, 0x37, 0x2c, 0x2d, 0x40, 0x57, 0x41, 0x46, 0x4c, 0x4e, 0x52, 0x53, 0x52, 0x32, 0x3e,
    0x5a, 0x61, 0x5a, 0x50, 0x60, 0x4a, 0x51, 0x52, 0x4f, 0xff, 0xdb, 0x00, 0x43, 0x01, 0x0e, 0x0e,
    0x0e, 0x13, 0x11, 0x13, 0x26, 0x15, 0x15, 0x26, 0x4f, 0x35, 0x2d, 0x35, 0x4f, 0x4f, 0x4f, 0x4f,
    0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f,
    0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f,
    0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0xff, 0xc0,
    0x00, 0x11, 0x08, 0x00, 0x18, 0x00, 0x20, 0x03, 0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11,
    0x01, 0xff, 0xc4, 0x00, 0x19, 0x00, 0x01, 0x00, 0x02, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x05, 0x01, 0x03, 0x06, 0xff, 0xc4, 0x00, 0x1f,
    0x10, 0x00, 0x02, 0x02, 0x01, 0x05, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x01, 0x02, 0x00, 0x03, 0x61, 0x04, 0x05, 0x11, 0x12, 0x14, 0x31, 0x41, 0xff, 0xc4, 0x00,
    0x18, 0x01, 0x00, 0x03, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x02, 0x05, 0x03, 0x04, 0xff, 0xc4, 0x00, 0x1d, 0x11, 0x00, 0x02, 0x01, 0x04,
    0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x11, 0x02,
    0x03, 0x12, 0x22, 0x13, 0x21, 0x31, 0xff, 0xda, 0x00, 0x0c, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03,
    0x11, 0x00, 0x3f, 0x00, 0xad, 0xf3, 0x62, 0x3c, 0xd8, 0x96, 0xde, 0x7c, 0x47, 0x9f, 0x12, 0x86,
    0x47, 0x1c, 0x10, 0xf6, 0xed, 0xb0, 0x6b, 0x35, 0x42, 0xa6, 0x6e, 0x8a, 0x07, 0x62, 0x7f, 0x78,
    0xc4, 0xdb, 0xba, 0xed, 0x09, 0xa1, 0xb5, 0x05, 0x4e, 0x59, 0x1c, 0x1e, 0x3b, 0x7d, 0x1c, 0x49,
    0x55, 0xd6, 0xf5, 0x38, 0x7a, 0xc9, 0x56, 0x1f, 0x08, 0x99, 0xb9, 0x6d, 0xbd, 0xfb, 0xdc, 0xc5,
    0x9b, 0x33, 0x06, 0xae, 0xf3, 0x2a, 0x95, 0x5a, 0xc7, 0x83, 0xeb, 0x8c, 0x47, 0x67, 0x35, 0x11,
    0x12, 0x58, 0xc2, 0x22, 0x20, 0x07, 0xff, 0xd9};

constexpr int kCameras = 4;
constexpr int kSecondsPerDay = 24 * 60 * 60;
constexpr std::chrono::year_month_day kFirstDay{std::chrono::year{2015}, std::chrono::month{4},
                                                std::chrono::day{14}};
// Recordings without a set size are 2048 bytes plus a hash-chosen amount below 6144, so they range
// from 2048 to 8191 bytes.
constexpr std::uint64_t kSmallRecordingMin = 2048;
constexpr std::uint64_t kSmallRecordingSpread = 6144;
// Bytes of a large recording written out; the rest of the file is left sparse (zeros).
constexpr std::uint64_t kWrittenHead = 1 << 20;

struct Day {
  std::string underscored; // 2015_04_14
  std::string compact;     // 20150414
};

Day dayText(std::chrono::year_month_day firstDay, int dayIndex) {
  const std::chrono::year_month_day ymd{std::chrono::sys_days{firstDay} +
                                        std::chrono::days{dayIndex}};
  char underscored[16];
  char compact[16];
  std::snprintf(underscored, sizeof underscored, "%04d_%02u_%02u", int(ymd.year()),
                unsigned(ymd.month()), unsigned(ymd.day()));
  std::snprintf(compact, sizeof compact, "%04d%02u%02u", int(ymd.year()), unsigned(ymd.month()),
                unsigned(ymd.day()));
  return {underscored, compact};
}

std::string timeText(int secondOfDay) {
  char text[16];
  // Formats the time as HHMMSS: second 3725 of the day gives "010205".
  std::snprintf(text, sizeof text, "%02d%02d%02d", secondOfDay / 3600, secondOfDay / 60 % 60,
                secondOfDay % 60);
  return text;
}

// Spreads count files over the (day, camera) slots; each slot's files get distinct,
// increasing times of day, so that camera, day and time name a file uniquely.
template <typename MakePath>
void spread(int count, int days, std::mt19937& random, bool snapshot, MakePath makePath,
            std::vector<CardEntry>& out) {
  // Slots run day-major, so slot 5 is day 1, camera 1.
  const int slots = days * kCameras;
  for (int slot = 0; slot < slots; ++slot) {
    // Files are shared out as evenly as possible, and the first count % slots slots take one
    // extra: 10 files over 12 slots give one each to slots 0 to 9 and none to slots 10 and 11.
    const int inSlot = count / slots + (slot < count % slots ? 1 : 0);
    if (inSlot == 0) continue;
    const int spacing = kSecondsPerDay / inSlot;
    for (int i = 0; i < inSlot; ++i) {
      // Each file's time lies in its own window [i*spacing, (i+1)*spacing), so times within a slot
      // are distinct, increasing and less than a day. With 3 files, the second file falls in
      // 28800..57599.
      const int second = i * spacing + static_cast<int>(random() % std::uint32_t(spacing));
      out.push_back({makePath(slot / kCameras, slot % kCameras, second), snapshot});
    }
  }
}

std::uint64_t hashOf(std::string_view text, std::uint32_t seed) {
  // Hashes by xor-then-multiply over each byte from a base mixed with the seed, so the same path
  // and seed always give the same value.
  std::uint64_t hash = 1469598103934665603ull ^ seed;
  for (const char c : text)
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return hash;
}

// Deterministic filler bytes for a recording.
void fillPattern(std::string& bytes, std::size_t from, std::uint64_t state) {
  // Forcing the low bit keeps the state nonzero, since the shift-xor steps map zero to zero.
  state |= 1;
  for (std::size_t i = from; i < bytes.size(); ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    bytes[i] = static_cast<char>(state >> 56);
  }
}

void appendLe32(std::string& bytes, std::uint64_t value) {
  // Values above 32 bits are clamped to the largest 32-bit value, then written least significant
  // byte first.
  const auto v = static_cast<std::uint32_t>(std::min<std::uint64_t>(value, 0xFFFFFFFFu));
  for (int shift = 0; shift < 32; shift += 8)
    bytes.push_back(static_cast<char>(v >> shift));
}

// A RIFF/AVI container whose only chunk is a JUNK chunk naming the file, then filler.
std::string recordingHead(const std::string& serverPath, std::uint64_t size, std::uint32_t seed) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(std::min(size, kWrittenHead)));
  // Below 20 bytes there is no room for the two headers, so such a file is filler only.
  if (size >= 20) {
    bytes += "RIFF";
    appendLe32(bytes, size - 8);
    bytes += "AVI JUNK";
    // The JUNK chunk spans the rest of the file: the size less the 12 bytes of RIFF header and
    // form type and its own 8-byte header.
    appendLe32(bytes, size - 20);
    bytes += serverPath;
  }
  // Filler starts after the header, or nowhere when the header already fills the written part; the
  // resize then truncates a header that is longer than the file.
  const std::size_t from = std::min<std::size_t>(bytes.size(), std::min(size, kWrittenHead));
  bytes.resize(static_cast<std::size_t>(std::min(size, kWrittenHead)));
  fillPattern(bytes, from, hashOf(serverPath, seed));
  return bytes;
}

std::string snapshotBytes(const std::string& serverPath) {
  std::string bytes(reinterpret_cast<const char*>(kPicture.data()), kPicture.size());
  // COM segment after SOI: marker, 16-bit big-endian length including itself, text.
  std::string comment = "\xFF\xFE";
  // The length counts its own two bytes plus the text, so a 40-character path gives 42, written as
  // 0x00 0x2A.
  const std::size_t length = serverPath.size() + 2;
  comment.push_back(static_cast<char>(length >> 8));
  comment.push_back(static_cast<char>(length & 0xFF));
  comment += serverPath;
  // Offset 2 lies just past the picture's first two bytes, the start marker.
  bytes.insert(2, comment);
  return bytes;
}

void writeFile(const std::filesystem::path& file, const std::string& bytes,
               std::uint64_t totalSize) {
  std::filesystem::create_directories(file.parent_path());
  {
    // The stream lives in its own scope so that it is closed and flushed before resize_file
    // touches the file.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
  }
  // Growing the file past the written bytes leaves a zero-filled tail that the file system may
  // store sparse.
  if (totalSize > bytes.size()) std::filesystem::resize_file(file, totalSize);
}

} // namespace

std::string snapshotPicture() {
  return std::string(reinterpret_cast<const char*>(kPicture.data()), kPicture.size());
}

int cardDays(int fileCount) {
  // One day per 200 files, at least 3 and at most 60: 1000 files span 5 days, 200 span 3, and
  // 20000 span 60.
  return std::clamp(fileCount / 200, 3, 60);
}

std::vector<CardEntry> cardEntries(const CardOptions& options) {
  std::vector<CardEntry> entries;
  if (options.fileCount <= 0) return entries;
  const int count = options.fileCount;
  // With 200 files and snapshots on, 50 are snapshots and 150 are recordings.
  const int snapshots = options.snapshots ? count / 4 : 0;
  const int recordings = count - snapshots;
  const int days = cardDays(count);
  // Counting back days - 1 makes lastDay the final day; with 5 days, the first day is four days
  // before it.
  const std::chrono::year_month_day firstDay =
      options.lastDay ? std::chrono::year_month_day{std::chrono::sys_days{*options.lastDay} -
                                                    std::chrono::days{days - 1}}
                      : kFirstDay;
  std::vector<Day> dayTexts;
  for (int d = 0; d < days; ++d)
    dayTexts.push_back(dayText(firstDay, d));
  entries.reserve(static_cast<std::size_t>(count));
  std::mt19937 random(options.seed);
  // Recordings are spread before snapshots from the same generator, so swapping the two calls
  // would change every snapshot time.
  spread(
      recordings, days, random, false,
      [&](int day, int camera, int second) {
        const std::string cam = std::to_string(camera);
        return "/mnt/sd/" + dayTexts[day].underscored + "/" + cam + "/ch" + cam + "_" +
               dayTexts[day].compact + "_" + timeText(second) + ".avi";
      },
      entries);
  spread(
      snapshots, days, random, true,
      [&](int day, int camera, int second) {
        // Snapshot names number cameras from 1, while recording names number them from 0.
        return "/mnt/sd/snapshort/chn" + std::to_string(camera + 1) + "_" +
               dayTexts[day].underscored + "_" + timeText(second) + ".jpg";
      },
      entries);
  return entries;
}

std::vector<CardEntry> generateCard(const std::filesystem::path& cardDir,
                                    const CardOptions& options) {
  std::vector<CardEntry> entries = cardEntries(options);
  for (const CardEntry& entry : entries) {
    const auto file = cardFileOf(cardDir, entry.serverPath);
    if (!file) throw std::runtime_error("not a card path: " + entry.serverPath);
    if (entry.snapshot) {
      const std::string bytes = snapshotBytes(entry.serverPath);
      writeFile(*file, bytes, bytes.size());
    } else {
      const std::uint64_t size =
          options.recordingSize > 0
              ? options.recordingSize
              : kSmallRecordingMin + hashOf(entry.serverPath, options.seed) % kSmallRecordingSpread;
      writeFile(*file, recordingHead(entry.serverPath, size, options.seed), size);
    }
  }
  return entries;
}

} // namespace sdcb::sim
