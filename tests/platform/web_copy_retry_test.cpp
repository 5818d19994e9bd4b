// The downloader's new tries: a cut or stalled transfer continues where it stopped when the
// server answers ranges for the same file, starts again whole when it does not, and error
// statuses are never tried again. Only a whole file ever carries the final name.
#include "platform/web_copy.h"
#include "support/sim_process.h"
#include "tests/platform/web_copy_test_support.h"

#include "net/http_engine.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sdcb;
using namespace sdcb::webcopytest;

namespace {

// Short waits: what is tested is what each new try asks for and what is kept.
const QList<int> kQuickRetries{20, 20};

class Resume : public ::testing::Test {
protected:
  QStringList cardFiles(const SimProcess& sim, const QString& suffix) const {
    QStringList paths;
    QDirIterator it(sim.cardDir(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString file = it.next();
      if (file.endsWith(suffix)) paths << "/mnt/" + QDir(sim.cardDir()).relativeFilePath(file);
    }
    paths.sort();
    return paths;
  }

  QTemporaryDir m_tmp;
  sdcb::HttpEngine m_network;
};

TEST_F(Resume, ACutOnceTransferArrivesWholeThroughAResume) {
  SimProcess sim({"--cut-after", "30000", "--fault-once", "--size", "100000"}, 12);
  ASSERT_TRUE(sim.start()) << sim.errorText().toStdString();
  const QStringList avi = cardFiles(sim, ".avi").mid(0, 3);
  ASSERT_EQ(avi.size(), 3);
  WebCopy copy(&m_network);
  copy.setRetryDelaysMs(kQuickRetries);
  copy.ProxyUserID = sim.user();
  copy.ProxyPassword = sim.password();
  for (const QString& file : avi)
    copy.Items << WebCopyItem{"http://" + sim.baseAddress() + file, m_tmp.path(), {}};
  Recorder rec(copy);
  const int id = copy.ThreadExecute();
  ASSERT_TRUE(rec.waitDone(id));

  EXPECT_TRUE(rec.result(id).failures.isEmpty());
  for (const QString& file : avi) {
    SCOPED_TRACE(file.toStdString());
    const QByteArray got = readFile(m_tmp.filePath(file.section('/', -1)));
    EXPECT_EQ(got.size(), 100000);
    EXPECT_TRUE(got == readFile(sim.cardDir() + file.mid(4)));
    EXPECT_EQ(requestsLogged(sim.accessLog(), file), (QStringList{"whole", "bytes=30000-"}))
        << sim.accessLog().toStdString();
  }
  EXPECT_TRUE(partFiles(m_tmp.path()).isEmpty());
}

// The simulator without ranges: the second try takes the whole file again, and the temp file
// holds it once, not the cut part and then the whole.
TEST_F(Resume, AServerWithoutRangesGivesTheWholeFileAgain) {
  SimProcess sim({"--cut-after", "30000", "--fault-once", "--no-ranges", "--size", "100000"}, 12);
  ASSERT_TRUE(sim.start()) << sim.errorText().toStdString();
  const QString avi = cardFiles(sim, ".avi").value(0);
  WebCopy copy(&m_network);
  copy.setRetryDelaysMs(kQuickRetries);
  copy.ProxyUserID = sim.user();
  copy.ProxyPassword = sim.password();
  copy.Items = {{"http://" + sim.baseAddress() + avi, m_tmp.path(), {}}};
  Recorder rec(copy);
  const int id = copy.ThreadExecute();
  ASSERT_TRUE(rec.waitDone(id));

  EXPECT_TRUE(rec.result(id).failures.isEmpty());
  EXPECT_TRUE(readFile(m_tmp.filePath(avi.section('/', -1))) ==
              readFile(sim.cardDir() + avi.mid(4)));
  EXPECT_TRUE(partFiles(m_tmp.path()).isEmpty());
}

// A stop while a new try waits ends the copy at once and leaves nothing behind.
TEST_F(Resume, ACancelWhileANewTryWaitsLeavesNoTempFile) {
  SimProcess sim({"--cut-after", "30000", "--size", "100000"}, 12);
  ASSERT_TRUE(sim.start()) << sim.errorText().toStdString();
  const QString avi = cardFiles(sim, ".avi").value(0);
  WebCopy copy(&m_network);
  copy.setRetryDelaysMs({60'000});
  copy.ProxyUserID = sim.user();
  copy.ProxyPassword = sim.password();
  copy.Items = {{"http://" + sim.baseAddress() + avi, m_tmp.path(), {}}};
  Recorder rec(copy);
  const int id = copy.ThreadExecute();
  ASSERT_TRUE(waitFor([&] { return sim.accessLog().contains("cut the connection"); }));
  ASSERT_TRUE(waitFor([&] { return !tempFileOf(m_tmp.filePath(avi.section('/', -1))).isEmpty(); }));
  QTest::qWait(100);
  EXPECT_TRUE(copy.cancelCopy(id));
  ASSERT_TRUE(rec.waitDone(id));
  EXPECT_EQ(rec.eventsOf(id), (QStringList{"cancel", "done"}));
  EXPECT_TRUE(partFiles(m_tmp.path()).isEmpty());
  EXPECT_FALSE(QFile::exists(m_tmp.filePath(avi.section('/', -1))));
}

QByteArray answer(const QByteArray& head, const QByteArray& body) {
  return head + "\r\n\r\n" + body;
}

struct RetryCase {
  const char* name;
  QList<QByteArray> answers; // one per request; the last for every request after
  // The file as written, or the failure's reason when it starts with "!".
  QByteArray result;
  // "Range" and "If-Range" of each request ("-": none).
  QStringList asked;
};
void PrintTo(const RetryCase& c, std::ostream* os) {
  *os << c.name;
}

class Retry : public ::testing::TestWithParam<RetryCase> {};

TEST_P(Retry, AsksForWhatIsMissingAndKeepsOnlyAWholeFile) {
  const RetryCase& c = GetParam();
  QTemporaryDir tmp;
  sdcb::HttpEngine network;
  ScriptedServer server(c.answers);
  const QString target = tmp.filePath("a.avi");
  ASSERT_TRUE(writeFile(target, "kept"));
  WebCopy copy(&network);
  copy.ShowDialog = false;
  copy.setRetryDelaysMs(kQuickRetries);
  copy.Items = {{server.address("/mnt/a.avi"), tmp.path(), {}}};
  Recorder rec(copy);
  const int id = copy.ThreadExecute();
  ASSERT_TRUE(rec.waitDone(id));

  const WebCopyResult result = rec.result(id);
  if (c.result.startsWith('!')) {
    ASSERT_EQ(result.failures.size(), 1);
    EXPECT_EQ(result.failures[0].reason, QString::fromUtf8(c.result.mid(1)));
    EXPECT_EQ(readFile(target), "kept");
  } else {
    EXPECT_TRUE(result.failures.isEmpty());
    EXPECT_EQ(readFile(target), c.result);
  }
  QStringList asked;
  for (const QByteArray& request : server.requests) {
    const QByteArray range = headerOf(request, "Range");
    const QByteArray ifRange = headerOf(request, "If-Range");
    asked << QString::fromUtf8((range.isEmpty() ? "-" : range) + " " +
                               (ifRange.isEmpty() ? "-" : ifRange));
  }
  EXPECT_EQ(asked, c.asked);
  EXPECT_TRUE(partFiles(tmp.path()).isEmpty());
}

const QByteArray kCut = answer("HTTP/1.1 200 OK\r\nContent-Length: 10", "01234");

INSTANTIATE_TEST_SUITE_P(
    Answers, Retry,
    ::testing::Values(
        RetryCase{"TheRestOfTheFileContinuesIt",
                  {kCut, answer("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 5-9/10\r\n"
                                "Content-Length: 5",
                                "56789")},
                  "0123456789",
                  {"- -", "bytes=5- -"}},
        RetryCase{"TheFilesTagGoesAlongWithTheResume",
                  {answer("HTTP/1.1 200 OK\r\nContent-Length: 10\r\nETag: \"v1\"", "01234"),
                   answer("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 5-9/10", "56789")},
                  "0123456789",
                  {"- -", "bytes=5- \"v1\""}},
        RetryCase{"OrItsDateWhenTheTagIsWeak",
                  {answer("HTTP/1.1 200 OK\r\nContent-Length: 10\r\nETag: W/\"v1\"\r\n"
                          "Last-Modified: Fri, 11 Dec 2026 06:00:00 GMT",
                          "01234"),
                   answer("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 5-9/10", "56789")},
                  "0123456789",
                  {"- -", "bytes=5- Fri, 11 Dec 2026 06:00:00 GMT"}},
        // The server sends the whole file again: the temp file starts again from its first byte.
        RetryCase{"AWholeAnswerReplacesWhatCame",
                  {kCut, answer("HTTP/1.1 200 OK\r\nContent-Length: 10", "abcdefghij")},
                  "abcdefghij",
                  {"- -", "bytes=5- -"}},
        // The file grew meanwhile: its rest would not fit the part that came; the whole new file.
        RetryCase{
            "AnotherLengthStartsAgainWhole",
            {kCut,
             answer("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 5-11/12", "56789xy"),
             answer("HTTP/1.1 200 OK\r\nContent-Length: 12", "abcdefghijkl")},
            "abcdefghijkl",
            {"- -", "bytes=5- -", "- -"}},
        // A server that ignores If-Range sends the rest of its newer version: never joined.
        RetryCase{"ThePartOfAnotherVersionStartsAgainWhole",
                  {answer("HTTP/1.1 200 OK\r\nContent-Length: 10\r\nETag: \"v1\"", "01234"),
                   answer("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 5-9/10\r\n"
                          "ETag: \"v2\"",
                          "VWXYZ"),
                   answer("HTTP/1.1 200 OK\r\nContent-Length: 10\r\nETag: \"v2\"", "abcdefghij")},
                  "abcdefghij",
                  {"- -", "bytes=5- \"v1\"", "- -"}},
        RetryCase{"ARangeTheServerCannotGiveStartsAgainWhole",
                  {kCut,
                   answer("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */3", ""),
                   answer("HTTP/1.1 200 OK\r\nContent-Length: 3", "abc")},
                  "abc",
                  {"- -", "bytes=5- -", "- -"}},
        RetryCase{"ThreeCutsFail",
                  {kCut},
                  "!connection cut after 5 of 10 bytes",
                  {"- -", "bytes=5- -", "bytes=5- -"}},
        RetryCase{"AnErrorStatusOnANewTryIsFinal",
                  {kCut, answer("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0", "")},
                  "!HTTP 503 Service Unavailable",
                  {"- -", "bytes=5- -"}},
        RetryCase{"APartWhereTheWholeWasAskedForFails",
                  {answer("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-4/10\r\n"
                          "Content-Length: 5",
                          "01234")},
                  "!a part of the file (HTTP 206 Partial Content) where the whole was asked for",
                  {"- -"}},
        RetryCase{"AnErrorStatusIsNeverTriedAgain",
                  {answer("HTTP/1.1 404 Not Found\r\nContent-Length: 0", "")},
                  "!HTTP 404 Not Found",
                  {"- -"}},
        RetryCase{"AConnectionClosedBeforeAnyAnswerIsTriedAgain",
                  {QByteArray(), answer("HTTP/1.1 200 OK\r\nContent-Length: 3", "abc")},
                  "abc",
                  {"- -", "- -"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// The line numbers of the access log's answers to path, each with what was asked ("whole" or
// the range).
QList<QPair<int, QString>> answersTo(const QByteArray& accessLog, const QString& path) {
  static const QRegularExpression answer(
      QStringLiteral(" GET (\\S+) \\d{3}( \\(Range: (.*)\\))?$"));
  QList<QPair<int, QString>> found;
  const QList<QByteArray> lines = accessLog.split('\n');
  for (int i = 0; i < lines.size(); ++i) {
    const QRegularExpressionMatch m = answer.match(QString::fromUtf8(lines[i]));
    if (m.hasMatch() && m.captured(1) == path)
      found.append({i, m.captured(3).isEmpty() ? QStringLiteral("whole") : m.captured(3)});
  }
  return found;
}

} // namespace

// Two connections: while the first file waits for its new try, the next files come on the other
// connection; the events and the names still come in list order, and every file is whole.
TEST_F(Resume, TwoConnectionsFetchOnWhileOneFileWaitsAndTheEventsStayInListOrder) {
  SimProcess probe({"--size", "100000"}, 12); // the same card, to name its first file
  ASSERT_TRUE(probe.start()) << probe.errorText().toStdString();
  const QStringList avi = cardFiles(probe, ".avi").mid(0, 4);
  ASSERT_EQ(avi.size(), 4);
  // Only the first file is cut, once.
  SimProcess sim(
      {"--cut-after", "30000", "--fault-once", "--fault-path", avi[0], "--size", "100000"}, 12);
  ASSERT_TRUE(sim.start()) << sim.errorText().toStdString();
  WebCopy copy(&m_network);
  copy.setRetryDelaysMs({1000});
  copy.Connections = 2;
  copy.ProxyUserID = sim.user();
  copy.ProxyPassword = sim.password();
  for (const QString& file : avi)
    copy.Items << WebCopyItem{"http://" + sim.baseAddress() + file, m_tmp.path(), {}};
  Recorder rec(copy);
  const int id = copy.ThreadExecute();
  ASSERT_TRUE(rec.waitDone(id));

  EXPECT_EQ(rec.eventsOf(id), (QStringList{"file 0", "file 1", "file 2", "file 3", "done"}));
  EXPECT_TRUE(rec.result(id).failures.isEmpty());
  for (const QString& file : avi) {
    SCOPED_TRACE(file.toStdString());
    EXPECT_TRUE(readFile(m_tmp.filePath(file.section('/', -1))) ==
                readFile(sim.cardDir() + file.mid(4)));
  }
  const QByteArray log = sim.accessLog();
  const auto first = answersTo(log, avi[0]);
  const auto second = answersTo(log, avi[1]);
  ASSERT_EQ(first.size(), 2) << log.toStdString();
  EXPECT_EQ(first[1].second, "bytes=30000-");
  ASSERT_EQ(second.size(), 1) << log.toStdString();
  EXPECT_LT(second[0].first, first[1].first) << "the second file came during the first's wait\n"
                                             << log.toStdString();
  EXPECT_TRUE(partFiles(m_tmp.path()).isEmpty());
}
