// A listing page parsed while it arrives gives what one parse of the whole page gives, whatever
// the pieces the network hands over, on the parse's own thread or on the caller's.
#include "core/listing/page_lines.h"
#include "net/listing_stream.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace sdcb {
namespace {

std::string card(int lines) {
  std::string page = "var storage = {\r\nstorage.capacity=30436 MB\r\n";
  for (int i = 0; i < lines; ++i) {
    const char camera = char('0' + i % 4);
    page += std::string("file.name=/mnt/sd/2015_04_14/") + camera + "/ch" + camera + "_20150414_" +
            std::to_string(100000 + i) + ".avi" + (i % 3 ? "\r\n" : "\n");
    if (i % 7 == 0) page += "file.name=/mnt/sd/snapshort/chn1_2015_04_14_10_00_00.jpg\r";
  }
  return page + "storage.freespace=30435 MB\r\n";
}

std::vector<std::string> entries(const ListingResult& result) {
  return {result.entries.begin(), result.entries.end()};
}

TEST(ListingStream, GivesWhatOneParseOfTheWholePageGivesForAnyPieces) {
  const std::array<bool, 4> cameras{true, false, true, true};
  const std::string pages[] = {card(2000), "one line only", "first\r", "first\r\n", ""};
  std::mt19937 random(7);
  for (const std::string& page : pages) {
    for (const ListingMode mode : {ListingMode::Avi, ListingMode::Jpg}) {
      const ListingResult whole = parseListing(pageBody(page), mode, cameras, true, "SD:");
      for (const bool threaded : {true, false}) {
        for (int round = 0; round < 20; ++round) {
          // The page's buffer as the fetcher keeps it: reserved once, filled piece by piece.
          std::string buffer;
          buffer.reserve(page.size());
          ListingStream stream(mode, cameras, true, "SD:", page.size(), threaded);
          std::size_t at = 0;
          while (at < page.size()) {
            const std::size_t piece =
                std::min<std::size_t>(page.size() - at, 1 + random() % (round < 10 ? 7 : 9000));
            buffer.append(page, at, piece);
            at += piece;
            stream.grow(buffer.data(), buffer.size());
          }
          const ListingResult parsed = stream.finish(buffer.data(), buffer.size());
          EXPECT_EQ(entries(parsed), entries(whole));
          EXPECT_EQ(parsed.label, whole.label);
          EXPECT_EQ(parsed.error, whole.error);
        }
      }
    }
  }
}

TEST(ListingStream, StopsWhenThePageIsNotWhole) {
  const std::string page = card(500);
  for (int cut = 1; cut < 5; ++cut) {
    ListingStream stream(ListingMode::Avi, {true, true, true, true}, true, {}, page.size(), true);
    stream.grow(page.data(), page.size() * std::size_t(cut) / 5);
    stream.stop(); // and the page may go: the destructor finds nothing more to wait for
  }
}

} // namespace
} // namespace sdcb
