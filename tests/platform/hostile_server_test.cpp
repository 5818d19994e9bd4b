// Broken and hostile servers on loopback against the real engine and the window's components:
// bodies cut before their end, commands the server swallows, redirects and login challenges on
// every kind of request, and certificates that are not the trusted one.
#include "net/page_fetcher.h"
#include "platform/web_browser.h"
#include "platform/web_copy.h"
#include "support/named_cases.h"
#include "support/recording_server.h"
#include "support/sim_process.h"
#include "support/tls_certificate.h"
#include "support/wait.h"
#include "tests/platform/web_copy_test_support.h"

#include "net/http_engine.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <tuple>

using namespace sdcb;
using namespace sdcb::webcopytest;

namespace {

const QString kStorage = "/goform/storage?cmd=get&file.count";
const QString kSystemInfo = "/goform/systeminfo?cmd=get";
const QString kRestart = "/goform/maintenance?cmd=set&restart=yes";

// Short waits: what counts is what each new try asks for and what is kept, not when.
const QList<int> kQuickRetries{20, 20};

// The server path of the first recording of a simulator's card.
QString firstRecording(const SimProcess& sim) {
  QStringList paths;
  QDirIterator it(sim.cardDir(), QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    if (file.endsWith(".avi")) paths << "/mnt/" + QDir(sim.cardDir()).relativeFilePath(file);
  }
  paths.sort();
  return paths.value(0);
}

QByteArray cardBytes(const SimProcess& sim, const QString& serverPath) {
  return readFile(sim.cardDir() + serverPath.mid(4));
}

// Runs a copy to its end and gives its result.
WebCopyResult runCopy(WebCopy& copy) {
  Recorder rec(copy);
  const int id = copy.ThreadExecute();
  EXPECT_TRUE(rec.waitDone(id)) << "the copy did not end";
  return rec.result(id);
}

// Fetches url with fetcher and waits for its completion report.
void fetchPage(PageFetcher& fetcher, const QString& url,
               const std::optional<PageFetcher::Login>& login) {
  bool done = false;
  const auto connection =
      QObject::connect(&fetcher, &PageFetcher::progressChanged, [&](int progress, int max) {
        if (progress == max) done = true;
      });
  fetcher.fetch(url, login);
  EXPECT_TRUE(waitFor([&] { return done; })) << "no completion report";
  QObject::disconnect(connection);
}

void navigate(WebBrowser& browser, const QString& url,
              const std::optional<WebBrowser::Login>& login) {
  bool done = false;
  const auto connection =
      QObject::connect(&browser, &WebBrowser::ProgressChange, [&](int progress, int max) {
        if (progress == max) done = true;
      });
  browser.Navigate(url, login);
  EXPECT_TRUE(waitFor([&] { return done; })) << "no completion report";
  QObject::disconnect(connection);
}

// ---------------------------------------------------------------------------------------------
// A file whose body ends early: only a whole file ever gets its name, and a new try takes the
// file again where the server lets it.

struct CutFileCase {
  const char* name;
  QStringList simArgs; // besides the cut after 30000 body bytes of a 100000-byte file
  // Empty: the file arrives byte for byte; else the item's failure.
  const char* reason;
  int requests; // of the file, every try counted
};

class CutFile : public testing::TestWithParam<CutFileCase> {};

TEST_P(CutFile, NeverLeavesAPartUnderTheNameAndArrivesWholeWhenATryGetsThrough) {
  const CutFileCase& c = GetParam();
  SimProcess sim(QStringList{"--size", "100000", "--cut-after", "30000"} + c.simArgs, 12);
  ASSERT_TRUE(sim.start()) << sim.errorText().toStdString();
  const QString avi = firstRecording(sim);
  ASSERT_FALSE(avi.isEmpty());
  QTemporaryDir tmp;
  HttpEngine network;
  WebCopy copy(&network);
  copy.ShowDialog = false;
  copy.setRetryDelaysMs(kQuickRetries);
  copy.ProxyUserID = sim.user();
  copy.ProxyPassword = sim.password();
  copy.Items = {{"http://" + sim.baseAddress() + avi, tmp.path(), {}}};
  const WebCopyResult result = runCopy(copy);

  const QString target = tmp.filePath(avi.section('/', -1));
  if (QByteArray(c.reason).isEmpty()) {
    EXPECT_TRUE(result.failures.isEmpty()) << result.failures.value(0).reason.toStdString() << "\n"
                                           << sim.accessLog().toStdString();
    const QByteArray got = readFile(target);
    EXPECT_EQ(got.size(), 100000);
    EXPECT_TRUE(got == cardBytes(sim, avi)) << "not byte for byte the card's file";
  } else {
    ASSERT_EQ(result.failures.size(), 1);
    EXPECT_EQ(result.failures[0].reason, c.reason);
    EXPECT_FALSE(QFile::exists(target)) << "a cut file under its final name";
    EXPECT_TRUE(result.writtenFiles.isEmpty());
  }
  EXPECT_EQ(partFiles(tmp.path()), QStringList{});
  const QByteArray asked = avi.toUtf8();
  waitFor([&] { return sim.requestCount(asked) >= c.requests; });
  EXPECT_EQ(sim.requestCount(asked), c.requests) << sim.accessLog().toStdString();
}

const CutFileCase cutFileCases[] = {
    // A chunked body announces no length: a cut one is known only by its missing last chunk.
    {"ChunkedWithoutRangesFailsAfterEveryTry",
     {"--chunked", "--no-ranges"},
     "connection cut after 30000 bytes",
     3},
    // Without a length there is nothing to continue: each new try takes the whole file.
    {"ChunkedWithRangesCutEveryTimeFails", {"--chunked"}, "connection cut after 30000 bytes", 3},
    {"ChunkedCutOnceArrivesWholeOnTheNextTry", {"--chunked", "--fault-once"}, "", 2},
    {"ChunkedCutOnceWithoutRangesArrivesWhole",
     {"--chunked", "--fault-once", "--no-ranges"},
     "",
     2},
    {"ShortOfItsLengthWithoutRangesFailsAfterEveryTry",
     {"--no-ranges"},
     "connection cut after 30000 of 100000 bytes",
     3},
    {"ShortOfItsLengthOnceWithoutRangesArrivesWhole", {"--no-ranges", "--fault-once"}, "", 2},
};
SDCB_NAMED_CASES(CutFile, cutFileCases);

// A chunked file cut once on a server with ranges: the new try is a whole request again (no
// Range without a known length), and the file is the card's, not the cut part and then the whole.
TEST(CutFileRequests, AChunkedFileCutOnceIsAskedForWholeTwice) {
  SimProcess sim({"--size", "100000", "--cut-after", "30000", "--chunked", "--fault-once"}, 12);
  ASSERT_TRUE(sim.start()) << sim.errorText().toStdString();
  const QString avi = firstRecording(sim);
  QTemporaryDir tmp;
  HttpEngine network;
  WebCopy copy(&network);
  copy.ShowDialog = false;
  copy.setRetryDelaysMs(kQuickRetries);
  copy.ProxyUserID = sim.user();
  copy.ProxyPassword = sim.password();
  copy.Items = {{"http://" + sim.baseAddress() + avi, tmp.path(), {}}};
  const WebCopyResult result = runCopy(copy);
  EXPECT_TRUE(result.failures.isEmpty());
  EXPECT_EQ(requestsLogged(sim.accessLog(), avi), QStringList{"whole"})
      << sim.accessLog().toStdString();
  EXPECT_FALSE(sim.accessLog().contains("Range:")) << sim.accessLog().toStdString();
}

// ---------------------------------------------------------------------------------------------
// A page whose body ends early is no page: a partial listing must never pass for a whole one.

struct CutPageCase {
  const char* name;
  QStringList simArgs;
  QString path;
};

class CutPage : public testing::TestWithParam<CutPageCase> {};

TEST_P(CutPage, FailsAsCutOffAndHandsBackNothing) {
  const CutPageCase& c = GetParam();
  SimProcess sim(QStringList{"--cut-after", "100", "--fault-path", "/goform/"} + c.simArgs, 40);
  ASSERT_TRUE(sim.start()) << sim.errorText().toStdString();
  HttpEngine network;
  WebBrowser browser(&network);
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    navigate(browser, "http://" + sim.baseAddress() + c.path,
             WebBrowser::Login{sim.user(), sim.password()});
    EXPECT_TRUE(browser.failed());
    EXPECT_EQ(browser.errorText(), "the page was cut off");
    EXPECT_TRUE(browser.documentSource().isEmpty())
        << browser.documentSource().left(200).toStdString();
  }
}

const CutPageCase cutPageCases[] = {
    {"ChunkedListing", {"--chunked"}, kStorage},
    {"ChunkedSystemInformation", {"--chunked"}, kSystemInfo},
    {"ListingShortOfItsLength", {}, kStorage},
};
SDCB_NAMED_CASES(CutPage, cutPageCases);

// ---------------------------------------------------------------------------------------------
// A server that reads a command and closes without a word: the command went out once, and is
// never sent again by itself on another connection.

TEST(SwallowedCommand, ReachesTheServerExactlyOnceAndFailsWithAReason) {
  SimProcess sim({"--drop", "/goform/maintenance*", "--drop", "/goform/systeminfo*"}, 12);
  ASSERT_TRUE(sim.start()) << sim.errorText().toStdString();
  HttpEngine network;
  WebBrowser browser(&network);
  const WebBrowser::Login login{sim.user(), sim.password()};
  for (const QString& path : {kRestart, kSystemInfo}) {
    SCOPED_TRACE(path.toStdString());
    // A page first, so that a connection kept open would be there to send the command on: a
    // command lost on a kept connection is what a client sends again by itself.
    navigate(browser, "http://" + sim.baseAddress() + kStorage, login);
    ASSERT_FALSE(browser.failed()) << browser.errorText().toStdString();
    navigate(browser, "http://" + sim.baseAddress() + path, login);
    EXPECT_TRUE(browser.failed());
    EXPECT_EQ(browser.errorText(), "the server closed the connection without an answer");
    EXPECT_TRUE(browser.documentSource().isEmpty());
    // A second copy would come at once on a new connection; give it the chance to show.
    QTest::qWait(200);
    EXPECT_EQ(sim.requestCount(path.toUtf8()), 1) << sim.accessLog().toStdString();
  }
  EXPECT_FALSE(sim.accessLog().contains("restart requested"));
}

// ---------------------------------------------------------------------------------------------
// A redirect or a login challenge, whatever was asked: nothing follows the redirect, and no
// login goes out that the request did not carry from the start.

enum class Kind { StoragePage, SystemInfo, Restart, Download, LengthProbe };

struct KindCase {
  const char* name;
  Kind kind;
  QString path;
};

struct AnswerCase {
  const char* name;
  QByteArray head; // "LOCATION" stands for the other server's address
  bool withLogin;
  const char* pageError; // for a page fetch; "ORIGIN": the other server's origin
  const char* fileError; // for a download
};

const KindCase kinds[] = {
    {"StoragePage", Kind::StoragePage, kStorage},
    {"SystemInfo", Kind::SystemInfo, kSystemInfo},
    {"Restart", Kind::Restart, kRestart},
    {"Download", Kind::Download, "/mnt/sd/2015_04_14/0/a.avi"},
    {"LengthProbe", Kind::LengthProbe, "/mnt/sd/2015_04_14/0/a.avi"},
};

const char kRedirected[] = "the server redirected to ORIGIN, and redirects are not followed";

const AnswerCase answers[] = {
    {"Found", "HTTP/1.1 302 Found\r\nLocation: LOCATION", true, kRedirected, "HTTP 302 Found"},
    {"SeeOther", "HTTP/1.1 303 See Other\r\nLocation: LOCATION", true, kRedirected,
     "HTTP 303 See Other"},
    {"TemporaryRedirect", "HTTP/1.1 307 Temporary Redirect\r\nLocation: LOCATION", true,
     kRedirected, "HTTP 307 Temporary Redirect"},
    {"PermanentRedirect", "HTTP/1.1 308 Permanent Redirect\r\nLocation: LOCATION", true,
     kRedirected, "HTTP 308 Permanent Redirect"},
    {"RedirectWithoutLogin", "HTTP/1.1 302 Found\r\nLocation: LOCATION", false, kRedirected,
     "HTTP 302 Found"},
    {"BasicChallenge", "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"cam\"", true,
     "401 Unauthorized", "HTTP 401 Unauthorized"},
    {"BasicChallengeWithoutLogin",
     "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"cam\"", false,
     "401 Unauthorized", "HTTP 401 Unauthorized"},
    {"DigestChallenge",
     "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"cam\", nonce=\"n0nce\", "
     "qop=\"auth\"\r\nWWW-Authenticate: Basic realm=\"cam\"",
     true, "401 Unauthorized", "HTTP 401 Unauthorized"},
    {"DigestChallengeWithoutLogin",
     "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"cam\", nonce=\"n0nce\"", false,
     "401 Unauthorized", "HTTP 401 Unauthorized"},
};

void PrintTo(const KindCase& c, std::ostream* os) {
  *os << c.name;
}
void PrintTo(const AnswerCase& c, std::ostream* os) {
  *os << c.name;
}

class RefusingServer : public testing::TestWithParam<std::tuple<KindCase, AnswerCase>> {};

TEST_P(RefusingServer, IsAskedOnceWithTheLoginItHadAndNothingGoesElsewhere) {
  const auto& [kind, answer] = GetParam();
  RecordingServer elsewhere("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  QByteArray head = answer.head;
  head.replace("LOCATION", (elsewhere.origin() + "/collect").toUtf8());
  RecordingServer server(head + "\r\nContent-Length: 0\r\n\r\n");
  const QString url = server.origin() + kind.path;
  const QString user = "admin";
  const QString password = "s3cret";
  QString error = answer.pageError;
  error.replace("ORIGIN", elsewhere.origin());

  HttpEngine network;
  QTemporaryDir tmp;
  const QString target = tmp.filePath("a.avi");
  QStringList methods{"GET"};
  if (kind.kind == Kind::Download || kind.kind == Kind::LengthProbe) {
    WebCopy copy(&network);
    copy.ShowDialog = false;
    copy.setRetryDelaysMs(kQuickRetries);
    if (answer.withLogin) {
      copy.ProxyUserID = user;
      copy.ProxyPassword = password;
    }
    if (kind.kind == Kind::LengthProbe) {
      // A file of that name is there: its length is asked for first.
      ASSERT_TRUE(writeFile(target, "kept"));
      copy.SkipExisting = true;
      methods = QStringList{"HEAD", "GET"};
    }
    copy.Items = {{url, tmp.path(), {}}};
    const WebCopyResult result = runCopy(copy);
    ASSERT_EQ(result.failures.size(), 1);
    EXPECT_EQ(result.failures[0].reason, answer.fileError);
    EXPECT_TRUE(result.alreadyThere.isEmpty());
    EXPECT_EQ(readFile(target), kind.kind == Kind::LengthProbe ? QByteArray("kept")
                                                               : QByteArray(kMissingFile.data()));
    EXPECT_EQ(partFiles(tmp.path()), QStringList{});
  } else {
    WebBrowser browser(&network);
    navigate(browser, url,
             answer.withLogin ? std::optional(WebBrowser::Login{user, password}) : std::nullopt);
    EXPECT_TRUE(browser.failed());
    EXPECT_EQ(browser.errorText(), error);
  }

  // Anything sent late would come now.
  QTest::qWait(100);
  const QByteArray login =
      answer.withLogin ? "Basic " + (user + ":" + password).toUtf8().toBase64() : QByteArray();
  ASSERT_EQ(server.requests().size(), methods.size())
      << "asked again after the answer: " << server.requests().join("\n---\n").toStdString();
  for (qsizetype i = 0; i < methods.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(server.requests()[i].startsWith(methods[i].toUtf8() + " " + kind.path.toUtf8()))
        << server.requests()[i].toStdString();
    EXPECT_EQ(server.header(int(i), "Authorization"), login);
  }
  EXPECT_TRUE(elsewhere.requests().isEmpty())
      << "followed to " << elsewhere.requests().value(0).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Requests, RefusingServer,
                         testing::Combine(testing::ValuesIn(kinds), testing::ValuesIn(answers)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

// ---------------------------------------------------------------------------------------------
// HTTPS with the box's own self-signed certificate: only the pinned key lets anything out, and a
// certificate that is not trusted or not the pinned one sees no request at all, so no login.

enum class Pin { None, Served, Other };

struct TlsCase {
  const char* name;
  Pin pin;
  HttpEnd end;
  const char* error; // empty: success
};

class Tls : public testing::Test {
protected:
  static void SetUpTestSuite() {
    s_dir = new QTemporaryDir;
    QDir(s_dir->path()).mkdir("served");
    QDir(s_dir->path()).mkdir("other");
    s_served = new TlsCertificate(makeSelfSignedCertificate(s_dir->filePath("served"), "cam"));
    s_other = new TlsCertificate(makeSelfSignedCertificate(s_dir->filePath("other"), "cam"));
  }
  static void TearDownTestSuite() {
    delete s_served;
    delete s_other;
    delete s_dir;
  }
  void SetUp() override {
    ASSERT_TRUE(s_served->ok()) << s_served->error.toStdString();
    ASSERT_TRUE(s_other->ok()) << s_other->error.toStdString();
    ASSERT_NE(s_served->pin, s_other->pin);
    m_sim.emplace(s_served->simArgs(), 12);
    ASSERT_TRUE(m_sim->start()) << m_sim->errorText().toStdString();
    ASSERT_TRUE(m_sim->origin().startsWith("https://"));
  }
  static QString pinOf(Pin pin) {
    switch (pin) {
    case Pin::Served:
      return QString::fromLatin1(s_served->pin);
    case Pin::Other:
      return QString::fromLatin1(s_other->pin);
    case Pin::None:
      break;
    }
    return {};
  }

  static QTemporaryDir* s_dir;
  static TlsCertificate* s_served;
  static TlsCertificate* s_other;
  std::optional<SimProcess> m_sim;
};
QTemporaryDir* Tls::s_dir = nullptr;
TlsCertificate* Tls::s_served = nullptr;
TlsCertificate* Tls::s_other = nullptr;

const TlsCase tlsCases[] = {
    {"NoPin", Pin::None, HttpEnd::Untrusted, "the server's certificate is not trusted"},
    {"PinnedKey", Pin::Served, HttpEnd::Complete, ""},
    {"AnotherKey", Pin::Other, HttpEnd::KeyChanged,
     "the server's certificate has changed: its key is not the one trusted, and nothing was sent"},
};

TEST_F(Tls, APageIsFetchedOnlyFromTheCertificateWithThePinnedKey) {
  HttpEngine network;
  PageFetcher fetcher(&network);
  for (const TlsCase& c : tlsCases) {
    SCOPED_TRACE(c.name);
    const int before = m_sim->requestCount(kSystemInfo.toUtf8());
    fetcher.setPinnedKey(pinOf(c.pin));
    fetchPage(fetcher, m_sim->origin() + kSystemInfo,
              PageFetcher::Login{m_sim->user(), m_sim->password()});
    EXPECT_EQ(fetcher.end(), c.end);
    EXPECT_EQ(fetcher.errorText(), c.error);
    EXPECT_EQ(fetcher.failed(), QByteArray(c.error).size() > 0);
    QTest::qWait(100);
    const int sent = m_sim->requestCount(kSystemInfo.toUtf8()) - before;
    if (c.end == HttpEnd::Complete) {
      EXPECT_TRUE(fetcher.documentSource().contains("system.model="));
      EXPECT_EQ(sent, 1);
    } else {
      EXPECT_TRUE(fetcher.documentSource().isEmpty());
      EXPECT_EQ(sent, 0) << "a request (and the login) went to a certificate not trusted";
    }
  }
}

TEST_F(Tls, AFileIsFetchedOnlyFromTheCertificateWithThePinnedKey) {
  const QString avi = firstRecording(*m_sim);
  ASSERT_FALSE(avi.isEmpty());
  const QString name = avi.section('/', -1);
  struct Row {
    TlsCase tls;
    bool skipExisting; // a file of that name is there: the length is asked for first
    bool viaSetCopy;   // the pin comes with the engine's copy settings
  };
  const Row rows[] = {
      {tlsCases[0], false, false}, {tlsCases[0], true, false},  {tlsCases[1], false, false},
      {tlsCases[1], false, true},  {tlsCases[2], false, false}, {tlsCases[2], true, true},
  };
  HttpEngine network;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.tls.name) + (row.skipExisting ? " skipping" : "") +
                 (row.viaSetCopy ? " via setCopy" : ""));
    QTemporaryDir tmp;
    const QString target = tmp.filePath(name);
    if (row.skipExisting) {
      ASSERT_TRUE(writeFile(target, "kept"));
    }
    const int before = m_sim->requestCount(avi.toUtf8());
    WebCopy copy(&network);
    copy.ShowDialog = false;
    copy.setRetryDelaysMs(kQuickRetries);
    if (row.viaSetCopy) {
      CopySettings settings;
      settings.userId = m_sim->user();
      settings.password = m_sim->password();
      settings.skipExisting = row.skipExisting;
      settings.pinnedKey = pinOf(row.tls.pin);
      copy.setCopy({CopyItem{m_sim->origin() + avi, tmp.path(), {}}}, settings);
    } else {
      copy.ProxyUserID = m_sim->user();
      copy.ProxyPassword = m_sim->password();
      copy.SkipExisting = row.skipExisting;
      copy.PinnedKey = pinOf(row.tls.pin);
      copy.Items = {{m_sim->origin() + avi, tmp.path(), {}}};
    }
    const WebCopyResult result = runCopy(copy);
    QTest::qWait(100);
    const int sent = m_sim->requestCount(avi.toUtf8()) - before;
    if (QByteArray(row.tls.error).isEmpty()) {
      EXPECT_TRUE(result.failures.isEmpty()) << result.failures.value(0).reason.toStdString();
      EXPECT_TRUE(readFile(target) == cardBytes(*m_sim, avi));
      EXPECT_EQ(sent, 1);
    } else {
      ASSERT_EQ(result.failures.size(), 1);
      EXPECT_EQ(result.failures[0].reason, QString("no connection: ") + row.tls.error);
      EXPECT_EQ(readFile(target),
                row.skipExisting ? QByteArray("kept") : QByteArray(kMissingFile.data()));
      EXPECT_EQ(sent, 0) << "a request (and the login) went to a certificate not trusted";
    }
    EXPECT_EQ(partFiles(tmp.path()), QStringList{});
  }
}

} // namespace
