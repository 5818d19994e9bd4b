// The page fetcher against the simulated video server.
#include "platform/web_browser.h"
#include "sim/storage_page.h"
#include "support/files.h"
#include "support/recording_server.h"
#include "support/sim_process.h"
#include "support/wait.h"

#include "net/http_engine.h"
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace sdcb {
namespace {

const QString kStorage = "/goform/storage?cmd=get&file.count";
const QString kSystemInfo = "/goform/systeminfo?cmd=get";

using Report = std::pair<int, int>;

// Each test runs a WebBrowser against a simulator process or a RecordingServer and records every
// ProgressChange report.
class WebBrowserTest : public testing::Test {
protected:
  // A second call replaces the running simulator, destroying the old one first.
  void startSim(QStringList args = {}, int generate = 40) {
    m_sim.emplace(std::move(args), generate);
    ASSERT_TRUE(m_sim->start()) << m_sim->errorText().toStdString();
  }
  QString address(const QString& path) const { return "http://" + m_sim->baseAddress() + path; }
  // With no simulator there is no login to give.
  std::optional<WebBrowser::Login> simLogin() const {
    if (!m_sim) return std::nullopt;
    return WebBrowser::Login{m_sim->user(), m_sim->password()};
  }
  // Navigates with the simulator's login and waits for the completion report; returns every
  // report of this navigation.
  std::vector<Report> load(const QString& url) { return load(url, simLogin()); }
  // Counting completions before Navigate lets the wait ignore reports from earlier navigations.
  // The returned slice holds only this navigation's reports.
  std::vector<Report> load(const QString& url, const std::optional<WebBrowser::Login>& login) {
    const auto first = m_reports.size();
    const int before = completions();
    m_browser.Navigate(url, login);
    EXPECT_TRUE(waitForCompletions(before + 1)) << "no completion report";
    return {m_reports.begin() + std::ptrdiff_t(first), m_reports.end()};
  }
  bool waitForCompletions(int count) {
    return waitFor([&] { return completions() >= count; });
  }
  // A report counts as a completion when progress equals max, as the final (kProgressMax,
  // kProgressMax) does.
  int completions() const {
    return int(std::count_if(m_reports.begin(), m_reports.end(),
                             [](const Report& r) { return r.first == r.second; }));
  }
  // The expected listing is built on its own from the simulator's card folder, not taken from the
  // browser.
  std::string cardPage() const { return storagePageOfCard(m_sim->cardDir()); }
  static std::string storagePageOfCard(const QString& dir) {
    return sim::storagePageOf(sim::scanCard(dir.toStdString()));
  }
  // mid(4) drops the leading "/mnt", so "/mnt/sd/x" is read as cardDir + "/sd/x".
  QByteArray cardFile(const QString& serverPath) const {
    return readFile(m_sim->cardDir() + serverPath.mid(4));
  }
  // Any suffix other than ".avi" looks for the first snapshot. The path starts at the last "/mnt/"
  // before the match and ends at the CR LF.
  QString firstFile(const QString& suffix) const {
    const std::string page = cardPage();
    const auto at = page.find(".avi" == suffix ? "/2015_" : "/snapshort/");
    const auto start = page.rfind("/mnt/", at);
    return QString::fromStdString(page.substr(start, page.find("\r\n", start) - start));
  }

  std::optional<SimProcess> m_sim;
  // The browser is declared after the engine it is given, so it is destroyed first, and the
  // simulator outlives both.
  sdcb::HttpEngine m_network;
  WebBrowser m_browser{&m_network};
  std::vector<Report> m_reports;

  void SetUp() override {
    QObject::connect(&m_browser, &WebBrowser::ProgressChange,
                     [this](int progress, int max) { m_reports.emplace_back(progress, max); });
  }
};

// 20,000 listing lines make the body arrive in parts, so at least one report below the maximum
// comes before the single completion.
TEST_F(WebBrowserTest, reportsProgressBelowTheMaximumThenOneCompletionWithThePage) {
  startSim({"--listing-lines", "20000"});
  const auto reports = load(address(kStorage));
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back(), Report(WebBrowser::kProgressMax, WebBrowser::kProgressMax));
  ASSERT_GE(reports.size(), 2u) << "progress while the body arrives";
  for (std::size_t i = 0; i + 1 < reports.size(); ++i) {
    EXPECT_GE(reports[i].first, 0);
    EXPECT_LT(reports[i].first, reports[i].second);
  }
  EXPECT_FALSE(m_browser.failed());
  EXPECT_TRUE(m_browser.errorText().isEmpty());
  const QByteArray& page = m_browser.documentSource();
  EXPECT_EQ(page.count("\r\nfile.name=/mnt/"), 20000);
  EXPECT_TRUE(page.startsWith("var storage = {\r\nstorage.capacity="));
}

// The listing, a video and a snapshot must each come back byte for byte as the simulator holds
// them.
TEST_F(WebBrowserTest, handsBackTheServersBytesInOrder) {
  startSim();
  const struct {
    QString path;
    QByteArray expected;
  } cases[] = {
      {kStorage, QByteArray::fromStdString(cardPage())},
      {firstFile(".avi"), cardFile(firstFile(".avi"))},
      {firstFile(".jpg"), cardFile(firstFile(".jpg"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    ASSERT_FALSE(c.expected.isEmpty());
    load(address(c.path));
    EXPECT_FALSE(m_browser.failed()) << m_browser.errorText().toStdString();
    EXPECT_EQ(m_browser.documentSource(), c.expected);
  }
}

// A user and password holding @, : and / are passed beside the address and must reach the server
// whole. The short password "p" is rejected, so a password cut at its first @ would fail visibly.
// The last case succeeds right after a failure with no login, showing that nothing was kept
// between navigations.
TEST_F(WebBrowserTest, sendsTheLoginGivenBesideTheAddressAndForgetsIt) {
  const QString user = "op@cam";
  const QString password = "p@ss:w/rd";
  startSim({"--user", user, "--password", password});
  const QString bare = "http://" + m_sim->baseAddress() + kSystemInfo;
  using Login = WebBrowser::Login;
  const struct {
    const char* name;
    std::optional<Login> login;
    QString error;
  } cases[] = {
      {"right login with @ : / in it", Login{user, password}, ""},
      {"wrong password", Login{user, "p@ss:w"}, "401 Unauthorized"},
      {"password cut at its first @", Login{user, "p"}, "401 Unauthorized"},
      {"no login", std::nullopt, "401 Unauthorized"},
      {"right login again, none cached from before", Login{user, password}, ""},
  };
  // Each Navigate raises navigationId by exactly one.
  int id = m_browser.navigationId();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    load(bare, c.login);
    EXPECT_EQ(m_browser.navigationId(), ++id);
    EXPECT_EQ(m_browser.lastAddress(), bare);
    EXPECT_EQ(m_browser.errorText(), c.error);
    EXPECT_EQ(m_browser.failed(), !c.error.isEmpty());
    if (c.error.isEmpty()) {
      EXPECT_TRUE(m_browser.documentSource().contains("system.model="));
    }
  }
}

// An error status still ends with one full completion report. errorText holds the status and its
// reason, and documentSource keeps the body the simulator sends, which is that same text plus CR
// LF.
TEST_F(WebBrowserTest, failsOnAnHttpStatusAndKeepsTheServersErrorPage) {
  startSim({"--status", "/goform/systeminfo=500", "--status", "/mnt/sd/snapshort/*=503"});
  const struct {
    QString path;
    QString error;
  } cases[] = {
      {kSystemInfo, "500 Internal Server Error"},
      {firstFile(".jpg"), "503 Service Unavailable"},
      {"/mnt/sd/missing.avi", "404 Not Found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    const auto reports = load(address(c.path));
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), Report(WebBrowser::kProgressMax, WebBrowser::kProgressMax));
    EXPECT_TRUE(m_browser.failed());
    EXPECT_EQ(m_browser.errorText(), c.error);
    EXPECT_EQ(m_browser.documentSource(), (c.error + "\r\n").toUtf8());
  }
}

// The three redirects point to another origin, to another origin with a login in the address, and
// to a path on the same server. The error names only the origin, and the relative one is resolved
// against the simulator.
TEST_F(WebBrowserTest, followsNoRedirectSoTheLoginNeverReachesAnotherServer) {
  RecordingServer elsewhere("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  const QString origin = elsewhere.origin();
  startSim({"--redirect", "/elsewhere=" + origin + "/collect?x=1", "--redirect",
            "/withlogin=http://thief:pw@127.0.0.1:" + QString::number(elsewhere.port()) + "/c",
            "--redirect", "/here=/goform/systeminfo?cmd=get"});
  const struct {
    const char* path;
    QString pointedTo;
  } cases[] = {
      {"/elsewhere", origin},
      {"/withlogin", origin},
      {"/here", "http://" + m_sim->baseAddress()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    load(address(c.path));
    EXPECT_TRUE(m_browser.failed());
    EXPECT_EQ(m_browser.errorText(),
              "the server redirected to " + c.pointedTo + ", and redirects are not followed");
    EXPECT_TRUE(m_browser.documentSource().isEmpty());
  }
  // The pause gives any request that followed a redirect time to reach the other server.
  QTest::qWait(100);
  EXPECT_TRUE(elsewhere.requests().isEmpty());
}

// The server always answers 401 with a Basic challenge. The login goes out as a Basic header in
// the first request, and no second request is made with it.
TEST_F(WebBrowserTest, answersNoLoginChallengeAndCachesNoLogin) {
  RecordingServer server("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"cam\"\r\n"
                         "Content-Length: 0\r\n\r\n");
  const QString host = "127.0.0.1:" + QString::number(server.port());
  load("http://" + host + "/goform/systeminfo?cmd=get", WebBrowser::Login{"admin", "secret"});
  EXPECT_EQ(m_browser.errorText(), "401 Unauthorized");
  load("http://" + host + "/goform/systeminfo?cmd=get", std::nullopt);
  EXPECT_EQ(m_browser.errorText(), "401 Unauthorized");
  ASSERT_EQ(server.requests().size(), 2) << "one request each, no second try with a login";
  EXPECT_EQ(server.header(0, "Authorization"), "Basic " + QByteArray("admin:secret").toBase64());
  EXPECT_TRUE(server.header(1, "Authorization").isNull()) << "nothing cached from before";
}

// Any scheme other than http or https fails before a connection is made, and neither lastAddress
// nor lastOrigin keeps the password.
TEST_F(WebBrowserTest, sendsNothingToAnAddressThatIsNoWebAddress) {
  RecordingServer server;
  const QString hostPort = "127.0.0.1:" + QString::number(server.port());
  for (const QString scheme : {"ftp", "xhttp", "file"}) {
    SCOPED_TRACE(scheme.toStdString());
    load(scheme + "://admin:secret@" + hostPort + "/goform/storage", std::nullopt);
    EXPECT_TRUE(m_browser.failed());
    EXPECT_EQ(m_browser.errorText(), "not a web address (http:// or https://)");
    EXPECT_FALSE(m_browser.lastAddress().contains("secret"))
        << m_browser.lastAddress().toStdString();
    EXPECT_FALSE(m_browser.lastOrigin().contains("secret"));
  }
  // A login inside the address could name another host than the address seems to.
  for (const QString& url : {"http://admin:secret@" + hostPort + "/goform/storage",
                             "http://" + hostPort + "/x@evil.example/goform/storage"}) {
    SCOPED_TRACE(url.toStdString());
    // An @ after the host and a slash is refused with the same error as a real login in the
    // address.
    load(url, WebBrowser::Login{"admin", "secret"});
    EXPECT_TRUE(m_browser.failed());
    EXPECT_EQ(m_browser.errorText(), "the address holds a login; it goes beside the address");
  }
  QTest::qWait(100);
  EXPECT_TRUE(server.requests().isEmpty());
}

// An upper-case scheme is accepted, and lastOrigin is reported in lower case. The plain server's
// first byte is a TLS handshake record, so neither a GET nor the Base64 login appears in it.
TEST_F(WebBrowserTest, httpsIsSpokenAsTlsAndTheLoginNeverTravelsInTheClear) {
  RecordingServer server;
  load("HTTPS://127.0.0.1:" + QString::number(server.port()) + "/goform/storage",
       WebBrowser::Login{"admin", "secret"});
  EXPECT_TRUE(m_browser.failed()) << "a plain server cannot complete the TLS handshake";
  EXPECT_EQ(m_browser.lastOrigin(), "https://127.0.0.1:" + QString::number(server.port()));
  ASSERT_FALSE(server.requests().isEmpty());
  const QByteArray& hello = server.requests().first();
  ASSERT_GE(hello.size(), 3);
  EXPECT_EQ(hello[0], char(0x16)) << "a TLS handshake record, not plain HTTP";
  EXPECT_FALSE(hello.contains("GET"));
  EXPECT_FALSE(hello.contains(QByteArray("admin:secret").toBase64()));
}

// The slowed listing keeps sending data, so only the overall deadline of 300 ms ends it. It ends
// with exactly one completion and no partial page.
TEST_F(WebBrowserTest, failsAPageThatTricklesInBeyondTheDeadline) {
  startSim({"--rate", "2000", "--fault-path", "/goform/storage"});
  m_browser.setDeadlineMs(300);
  load(address(kStorage));
  EXPECT_TRUE(m_browser.failed());
  EXPECT_EQ(m_browser.errorText(), "time-out: the page took longer than 300 ms");
  EXPECT_TRUE(m_browser.documentSource().isEmpty());
  EXPECT_EQ(completions(), 1);
}

TEST_F(WebBrowserTest, failsWhenTheServerRefusesTheConnection) {
  startSim();
  const QString url = address(kStorage);
  // Once the simulator is stopped, its port refuses connections.
  ASSERT_TRUE(m_sim->stop());
  load(url);
  EXPECT_EQ(completions(), 1);
  EXPECT_TRUE(m_browser.failed());
  EXPECT_TRUE(m_browser.errorText().contains("refused", Qt::CaseInsensitive))
      << m_browser.errorText().toStdString();
  EXPECT_TRUE(m_browser.documentSource().isEmpty());
}

// One case stalls after 100 bytes and the other never answers; both must hit the stall time-out,
// not the deadline. Reports are cleared for each case, so completions() counts only that case.
TEST_F(WebBrowserTest, failsAsATimeOutWhenNoDataComesAndKeepsNoPartOfThePage) {
  const struct {
    const char* name;
    QStringList args;
  } cases[] = {
      {"stalls after 100 bytes", {"--stall-after", "100", "--fault-path", "/goform/storage"}},
      {"never answers", {"--no-answer", "/goform/storage*"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_reports.clear();
    startSim(c.args);
    m_browser.setStallTimeoutMs(300);
    load(address(kStorage));
    EXPECT_EQ(completions(), 1);
    EXPECT_TRUE(m_browser.failed());
    EXPECT_EQ(m_browser.errorText(), "time-out: no data for 300 ms");
    EXPECT_TRUE(m_browser.documentSource().isEmpty());
  }
}

// Three attempts in a row must each fail the same way, with nothing of the cut page kept.
TEST_F(WebBrowserTest, failsWhenTheConnectionBreaksOffAndKeepsNoPartOfThePage) {
  startSim({"--cut-after", "100", "--fault-path", "/goform/storage"});
  for (int attempt = 0; attempt < 3; ++attempt) {
    load(address(kStorage));
    EXPECT_TRUE(m_browser.failed());
    EXPECT_FALSE(m_browser.errorText().isEmpty());
    EXPECT_TRUE(m_browser.documentSource().isEmpty());
  }
}

TEST_F(WebBrowserTest, refusesAPageLargerThanTheLimit) {
  startSim();
  const qsizetype size = qsizetype(cardPage().size());
  const struct {
    qint64 limit;
    bool fails;
  } cases[] = {{size - 1, true}, {size, false}, {1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    m_browser.setMaxPageBytes(c.limit);
    load(address(kStorage));
    EXPECT_EQ(m_browser.failed(), c.fails);
    if (c.fails) {
      EXPECT_EQ(m_browser.errorText(), QString("page too large: more than %1 bytes").arg(c.limit));
      EXPECT_TRUE(m_browser.documentSource().isEmpty());
    } else {
      EXPECT_EQ(m_browser.documentSource().size(), size);
    }
  }
}

// The first fetch is slowed so that it is still running when the second Navigate abandons it. Only
// the second one may report a completion or set the page.
TEST_F(WebBrowserTest, aSecondNavigateAbandonsTheFirst) {
  startSim({"--rate", "2000", "--fault-path", "/goform/systeminfo"});
  m_browser.Navigate(address(kSystemInfo), simLogin());
  const auto firstId = m_browser.navigationId();
  m_browser.Navigate(address(kStorage), simLogin());
  EXPECT_EQ(m_browser.navigationId(), firstId + 1);
  ASSERT_TRUE(waitForCompletions(1));
  EXPECT_FALSE(m_browser.failed()) << m_browser.errorText().toStdString();
  EXPECT_EQ(m_browser.documentSource().toStdString(), cardPage());
  // Give the abandoned fetch time to have finished, had it gone on.
  QTest::qWait(500);
  EXPECT_EQ(completions(), 1);
  EXPECT_EQ(m_browser.documentSource().toStdString(), cardPage());
}

TEST_F(WebBrowserTest, canNavigateAgainFromItsOwnReport) {
  startSim({"--listing-lines", "5000"});
  // As a window may do: start the next page from inside a progress report.
  int navigated = 0;
  // The handler navigates again at most twice, each time from a report of partial progress, so
  // each new navigation abandons a fetch that is still running. Only the last navigation, to the
  // system-info page, completes.
  QObject::connect(&m_browser, &WebBrowser::ProgressChange, [&](int progress, int max) {
    if (navigated < 2 && progress < max && progress > 0) {
      ++navigated;
      m_browser.Navigate(address(kSystemInfo), simLogin());
    }
  });
  m_browser.Navigate(address(kStorage), simLogin());
  ASSERT_TRUE(waitForCompletions(1));
  EXPECT_GE(navigated, 1);
  EXPECT_EQ(completions(), 1);
  EXPECT_FALSE(m_browser.failed()) << m_browser.errorText().toStdString();
  EXPECT_EQ(m_browser.lastAddress(), "http://" + m_sim->baseAddress() + kSystemInfo);
  EXPECT_TRUE(m_browser.documentSource().startsWith("var systeminfo = {\r\n"));
}

} // namespace
} // namespace sdcb
