// The generated card and the storage page, as the tool's listing reads them.
#include "sim/card_generator.h"
#include "sim/card_layout.h"
#include "sim/page_cache.h"
#include "sim/storage_page.h"
#include "support/files.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <regex>
#include <set>

namespace fs = std::filesystem;
using namespace sdcb::sim;

namespace {

std::string lastSegment(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

struct CardCase {
  int files;
  std::uint32_t seed;
};

class GeneratedCard : public testing::TestWithParam<CardCase> {};

TEST_P(GeneratedCard, namesFilesAsTheListingReadsThem) {
  const auto [files, seed] = GetParam();
  const std::vector<CardEntry> entries = cardEntries({files, seed, 0, true});
  ASSERT_EQ(entries.size(), std::size_t(files));

  const std::regex recording(R"(/mnt/sd/(\d{4}_\d\d_\d\d)/([0-3])/ch([0-3])_(\d{8})_\d{6}\.avi)");
  const std::regex snapshot(R"(/mnt/sd/snapshort/chn([1-4])_(\d{4}_\d\d_\d\d)_\d{6}\.jpg)");
  std::set<std::string> names;
  std::set<std::string> days;
  std::set<char> cameras;
  std::set<char> channels;
  int snapshots = 0;
  for (const CardEntry& entry : entries) {
    const std::string& path = entry.serverPath;
    SCOPED_TRACE(path);
    EXPECT_TRUE(names.insert(lastSegment(path)).second) << "file name used twice";
    const std::string line = "file.name=" + path;
    std::smatch m;
    if (entry.snapshot) {
      ++snapshots;
      EXPECT_LE(path.size(), kMaxSnapshotPathLength);
      ASSERT_TRUE(std::regex_match(path, m, snapshot));
      // The channel follows the line's first "chn"; the day starts five characters after it.
      const std::size_t chn = line.find("chn");
      EXPECT_EQ(line[chn + 3], m[1].str()[0]);
      EXPECT_EQ(line.substr(chn + 5, 10), m[2].str());
      channels.insert(line[chn + 3]);
      days.insert(m[2]);
    } else {
      EXPECT_LE(path.size(), kMaxRecordingPathLength);
      ASSERT_TRUE(std::regex_match(path, m, recording));
      EXPECT_EQ(line[30 - 1], m[2].str()[0]) << "camera digit at column 30";
      EXPECT_EQ(m[2], m[3]) << "file name carries the folder's camera";
      std::string compactDay = m[1];
      compactDay.erase(std::remove(compactDay.begin(), compactDay.end(), '_'), compactDay.end());
      EXPECT_EQ(compactDay, m[4]) << "file name carries the folder's day";
      EXPECT_EQ(line.find("snapshort"), std::string::npos);
      cameras.insert(line[29]);
      days.insert(m[1]);
    }
  }
  EXPECT_EQ(snapshots, files / 4);
  EXPECT_EQ(cameras.size(), 4u);
  EXPECT_EQ(channels.size(), 4u);
  EXPECT_GE(days.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, GeneratedCard,
                         testing::Values(CardCase{40, 1}, CardCase{200, 7}, CardCase{5003, 42}));

struct LastDayCase {
  const char* name;
  int files;
  std::chrono::year_month_day lastDay;
  std::set<std::string> days;
};

class CardEndingOnADay : public testing::TestWithParam<LastDayCase> {};

TEST_P(CardEndingOnADay, holdsItsDaysUpToThatDayAndNoOther) {
  const LastDayCase& c = GetParam();
  CardOptions options{c.files, 1, 0, true};
  options.lastDay = c.lastDay;
  std::set<std::string> days;
  for (const CardEntry& entry : cardEntries(options)) {
    const std::size_t at = entry.snapshot ? entry.serverPath.find("chn") + 5 : 8;
    days.insert(entry.serverPath.substr(at, 10));
  }
  EXPECT_EQ(days, c.days);
  EXPECT_EQ(days.size(), std::size_t(cardDays(c.files)));
}

using std::chrono::year_month_day;
const LastDayCase lastDayCases[] = {
    {"WithinAMonth",
     200,
     year_month_day{std::chrono::year{2024}, std::chrono::June, std::chrono::day{9}},
     {"2024_06_07", "2024_06_08", "2024_06_09"}},
    {"AcrossALeapDay",
     200,
     year_month_day{std::chrono::year{2024}, std::chrono::March, std::chrono::day{1}},
     {"2024_02_28", "2024_02_29", "2024_03_01"}},
    {"AcrossTheYear",
     800,
     year_month_day{std::chrono::year{2025}, std::chrono::January, std::chrono::day{2}},
     {"2024_12_30", "2024_12_31", "2025_01_01", "2025_01_02"}},
};
INSTANTIATE_TEST_SUITE_P(Cases, CardEndingOnADay, testing::ValuesIn(lastDayCases),
                         [](const testing::TestParamInfo<LastDayCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(GeneratedCardOnDisk, holdsDecodableSnapshotsAndRiffRecordingsAndIsReproducible) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const fs::path first = tmp.filePath("a").toStdString();
  const fs::path second = tmp.filePath("b").toStdString();
  const CardOptions options{120, 5, 0, true};
  const auto entries = generateCard(first, options);
  generateCard(second, options);

  std::vector<std::string> expected;
  for (const CardEntry& entry : entries)
    expected.push_back(entry.serverPath);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(scanCard(first).serverPaths, expected);

  for (const CardEntry& entry : entries) {
    SCOPED_TRACE(entry.serverPath);
    const fs::path file = *cardFileOf(first, entry.serverPath);
    const std::string bytes = readFile(file);
    EXPECT_EQ(bytes, readFile(*cardFileOf(second, entry.serverPath))) << "same seed, same bytes";
    if (entry.snapshot) {
      QImage picture;
      ASSERT_TRUE(picture.loadFromData(QByteArray::fromStdString(bytes), "JPG"));
      EXPECT_EQ(picture.size(), QSize(32, 24));
    } else {
      EXPECT_GE(bytes.size(), 2048u);
      ASSERT_EQ(bytes.substr(0, 4), "RIFF");
      EXPECT_EQ(bytes.substr(8, 4), "AVI ");
      const auto riffSize =
          std::uint32_t(std::uint8_t(bytes[4])) | std::uint32_t(std::uint8_t(bytes[5])) << 8 |
          std::uint32_t(std::uint8_t(bytes[6])) << 16 | std::uint32_t(std::uint8_t(bytes[7])) << 24;
      EXPECT_EQ(riffSize, bytes.size() - 8);
    }
  }
}

TEST(GeneratedCardOnDisk, givesEveryRecordingTheAskedSizeAndNoSnapshotsWhenAsked) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const fs::path dir = tmp.path().toStdString();
  const std::uint64_t size = 3 * 1024 * 1024 + 7;
  const auto entries = generateCard(dir, {6, 1, size, false});
  ASSERT_EQ(entries.size(), 6u);
  for (const CardEntry& entry : entries) {
    EXPECT_FALSE(entry.snapshot);
    EXPECT_EQ(fs::file_size(*cardFileOf(dir, entry.serverPath)), size);
  }
}

TEST(StoragePage, carriesANothingFirstLineStorageFiguresAndOneCrLfLinePerFile) {
  const std::vector<std::string> paths{"/mnt/sd/2015_04_14/2/ch2_20150414_093000.avi",
                                       "/mnt/sd/snapshort/chn1_2015_04_14_093000.jpg"};
  const std::string page = storagePage(paths, 30436ull << 20, 12345ull << 20);

  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = page.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(page.substr(start, end - start));
  ASSERT_EQ(start, page.size()) << "the page ends with CR LF";
  for (const std::string& line : lines)
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);

  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].find("/mnt/"), std::string::npos);
  EXPECT_EQ(lines[0].find("storage."), std::string::npos);
  EXPECT_EQ(lines[1], "storage.capacity=30436 MB");
  EXPECT_EQ(lines[2], "storage.freespace=12345 MB");
  EXPECT_EQ(lines[2].substr(17), "=12345 MB") << "the figure follows the word at position 18";
  EXPECT_EQ(lines[3], "file.name=" + paths[0]);
  EXPECT_EQ(lines[4], "file.name=" + paths[1]);
}

TEST(CardLayout, mapsOnlySafeServerPathsIntoTheCard) {
  const fs::path card = "/card";
  const struct {
    const char* serverPath;
    const char* file; // nullptr: refused
  } cases[] = {
      {"/mnt/sd/a.avi", "/card/sd/a.avi"},
      {"/mnt/sd//a.avi", "/card/sd/a.avi"},
      {"/mnt/../etc/passwd", nullptr},
      {"/mnt/sd/../../x", nullptr},
      {"/mnt/sd/./a.avi", nullptr},
      {"/mnt/", nullptr},
      {"/mnt", nullptr},
      {"/other/sd/a.avi", nullptr},
      {"/mnt/sd\\..\\x", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.serverPath);
    const auto file = cardFileOf(card, c.serverPath);
    if (c.file)
      EXPECT_EQ(file, fs::path(c.file));
    else
      EXPECT_FALSE(file.has_value());
  }
}

TEST(PageCache, walksAgainWhenAFileIsAddedOrRemoved) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const fs::path card = tmp.path().toStdString();
  generateCard(card, {20, 3, 0, true});
  // Settled folders, as on a card that was written a while ago: the cache trusts them.
  const auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const auto& entry : fs::recursive_directory_iterator(card))
    if (entry.is_directory()) fs::last_write_time(entry.path(), past);
  fs::last_write_time(card, past);

  PageCache cache(card);
  const auto before = cache.page();
  EXPECT_EQ(*before, storagePageOf(scanCard(card)));
  EXPECT_EQ(cache.page(), before) << "an unchanged card is not walked again";

  const fs::path added = card / "sd" / "snapshort" / "chn2_2015_04_20_101010.jpg";
  ASSERT_TRUE(writeFile(added, "x"));
  EXPECT_NE(cache.page()->find("file.name=/mnt/sd/snapshort/chn2_2015_04_20_101010.jpg\r\n"),
            std::string::npos);
  fs::remove(added);
  EXPECT_EQ(*cache.page(), *before);
}

} // namespace
