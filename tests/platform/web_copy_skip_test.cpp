// The downloader's SkipExisting: a file already in the folder with the announced length is not
// fetched again; anything else is fetched and replaces it as always.
#include "platform/web_copy.h"
#include "tests/platform/web_copy_test_support.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sdcb;
using namespace sdcb::webcopytest;

namespace {

struct SkipCase {
  const char* name;
  bool skipExisting;
  bool announced;      // the server sends a Content-Length
  QByteArray existing; // what lies in the folder before the copy
  bool fetched;
};
void PrintTo(const SkipCase& c, std::ostream* os) {
  *os << c.name;
}

class SkipExisting : public ::testing::TestWithParam<SkipCase> {};

TEST_P(SkipExisting, KeepsOnlyAFileOfTheAnnouncedLength) {
  const SkipCase& c = GetParam();
  QTemporaryDir tmp;
  QNetworkAccessManager network;
  const QByteArray head =
      c.announced ? "HTTP/1.1 200 OK\r\nContent-Length: 5" : "HTTP/1.1 200 OK\r\nConnection: close";
  ScriptedServer server(head, "fresh");
  const QString target = tmp.filePath("a.avi");
  ASSERT_TRUE(writeFile(target, c.existing));
  WebCopy copy(&network);
  copy.ShowDialog = false;
  copy.SkipExisting = c.skipExisting;
  copy.Items = {{server.address("/mnt/a.avi"), tmp.path(), {}},
                {server.address("/mnt/b.avi"), tmp.path(), {}}};
  Recorder rec(copy);
  const int id = copy.ThreadExecute();
  ASSERT_TRUE(rec.waitDone(id));

  EXPECT_EQ(rec.eventsOf(id), (QStringList{"file 0", "file 1", "done"}));
  const WebCopyResult result = rec.result(id);
  EXPECT_TRUE(result.failures.isEmpty());
  EXPECT_EQ(readFile(target), c.fetched ? QByteArray("fresh") : c.existing);
  EXPECT_EQ(result.alreadyThere, c.fetched ? QList<int>{} : QList<int>{0});
  const QStringList fetchedB{tmp.filePath("b.avi")};
  EXPECT_EQ(result.writtenFiles, c.fetched ? QStringList{target} + fetchedB : fetchedB);
  EXPECT_EQ(readFile(tmp.filePath("b.avi")), "fresh") << "a file not there yet is fetched";
  EXPECT_TRUE(partFiles(tmp.path()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SkipExisting,
    ::testing::Values(SkipCase{"SameLengthIsKept", true, true, "stale", false},
                      SkipCase{"AnotherLengthIsReplaced", true, true, "cut", true},
                      SkipCase{"AnEmptyFileIsReplaced", true, true, "", true},
                      SkipCase{"WithoutALengthItIsFetched", true, false, "stale", true},
                      SkipCase{"SwitchedOffEverythingIsFetched", false, true, "stale", true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
