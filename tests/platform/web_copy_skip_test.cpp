// The downloader's SkipExisting without a ledger: a file already in the folder with the announced
// length is not fetched again; a file there of another length, or a link, is never replaced: the
// download goes beside it, under a numbered name.
#include "platform/web_copy.h"
#include "tests/platform/web_copy_test_support.h"

#include "net/http_engine.h"
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sdcb;
using namespace sdcb::webcopytest;

namespace {

// The methods of the requests the server got for path, in order ("HEAD GET").
std::string methodsFor(const ScriptedServer& server, const QByteArray& path) {
  QByteArrayList methods;
  for (const QByteArray& request : server.requests) {
    const QByteArrayList words = request.left(request.indexOf('\r')).split(' ');
    if (words.value(1) == path) methods << words.value(0);
  }
  return methods.join(' ').toStdString();
}

struct SkipCase {
  const char* name;
  bool skipExisting;
  bool announced;      // the server sends a Content-Length
  QByteArray existing; // what lies in the folder before the copy
  bool fetched;
  const char* asked;     // the methods of a.avi's requests
  const char* fetchedAs; // where a.avi's download went
};
void PrintTo(const SkipCase& c, std::ostream* os) {
  *os << c.name;
}

class SkipExisting : public ::testing::TestWithParam<SkipCase> {};

TEST_P(SkipExisting, KeepsOnlyAFileOfTheAnnouncedLength) {
  const SkipCase& c = GetParam();
  QTemporaryDir tmp;
  sdcb::HttpEngine network;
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
  const QString fetchedAs = tmp.filePath(c.fetchedAs);
  EXPECT_EQ(readFile(fetchedAs), c.fetched ? QByteArray("fresh") : c.existing);
  if (fetchedAs != target) {
    EXPECT_EQ(readFile(target), c.existing) << "never replaced";
  }
  EXPECT_EQ(result.alreadyThere, c.fetched ? QList<int>{} : QList<int>{0});
  const QStringList fetchedB{tmp.filePath("b.avi")};
  EXPECT_EQ(result.writtenFiles, c.fetched ? QStringList{fetchedAs} + fetchedB : fetchedB);
  EXPECT_EQ(readFile(tmp.filePath("b.avi")), "fresh") << "a file not there yet is fetched";
  EXPECT_TRUE(partFiles(tmp.path()).isEmpty());
  EXPECT_EQ(methodsFor(server, "/mnt/a.avi"), c.asked);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SkipExisting,
    // Only the length is asked for a file that is there: nothing of it comes when it is the same.
    ::testing::Values(SkipCase{"SameLengthIsKept", true, true, "stale", false, "HEAD", "a.avi"},
                      SkipCase{"AnotherLengthIsKeptAndTheFileFetchedBeside", true, true, "cut",
                               true, "HEAD GET", "a (2).avi"},
                      SkipCase{"AnEmptyFileIsKept", true, true, "", true, "HEAD GET", "a (2).avi"},
                      SkipCase{"WithoutALengthItIsFetchedBeside", true, false, "stale", true,
                               "HEAD GET", "a (2).avi"},
                      SkipCase{"SwitchedOffEverythingIsFetched", false, true, "stale", true, "GET",
                               "a.avi"}),
    [](const auto& info) { return std::string(info.param.name); });

// /mnt/a.avi copied into folder with SkipExisting, to its end.
WebCopyResult skippingCopyOfA(const ScriptedServer& server, const QString& folder) {
  sdcb::HttpEngine network;
  WebCopy copy(&network);
  copy.ShowDialog = false;
  copy.SkipExisting = true;
  copy.Items = {{server.address("/mnt/a.avi"), folder, {}}};
  Recorder rec(copy);
  const int id = copy.ThreadExecute();
  EXPECT_TRUE(rec.waitDone(id));
  return rec.result(id);
}

// A server that does not answer HEAD: the file's own answer tells its length, and the request is
// dropped before a byte is written.
TEST(SkipExistingWithoutHead, TheFilesOwnAnswerDecides) {
  QTemporaryDir tmp;
  ScriptedServer server(
      QList<QByteArray>{"HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n",
                        "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nfresh"});
  const QString target = tmp.filePath("a.avi");
  ASSERT_TRUE(writeFile(target, "stale"));
  const WebCopyResult result = skippingCopyOfA(server, tmp.path());
  EXPECT_TRUE(result.failures.isEmpty());
  EXPECT_EQ(result.alreadyThere, QList<int>{0});
  EXPECT_EQ(readFile(target), "stale");
  EXPECT_EQ(methodsFor(server, "/mnt/a.avi"), "HEAD GET");
}

// A link at the final name is no download, whatever it points at: the file is fetched beside it,
// and neither the link nor its target is touched.
TEST(SkipExisting, ALinkOfTheAnnouncedLengthIsNoFileAlreadyThere) {
  QTemporaryDir tmp;
  ScriptedServer server("HTTP/1.1 200 OK\r\nContent-Length: 5", "fresh");
  const QString elsewhere = tmp.filePath("elsewhere.bin");
  ASSERT_TRUE(writeFile(elsewhere, "other"));
  const QString target = tmp.filePath("a.avi");
  ASSERT_TRUE(QFile::link(elsewhere, target));
  const WebCopyResult result = skippingCopyOfA(server, tmp.path());
  EXPECT_TRUE(result.failures.isEmpty());
  EXPECT_TRUE(result.alreadyThere.isEmpty());
  EXPECT_EQ(methodsFor(server, "/mnt/a.avi"), "GET") << "no length is asked of a link";
  EXPECT_EQ(readFile(elsewhere), "other");
  EXPECT_TRUE(QFileInfo(target).isSymLink());
  EXPECT_EQ(readFile(tmp.filePath("a (2).avi")), "fresh");
}

} // namespace
