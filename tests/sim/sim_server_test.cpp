// videoserver-sim as a client sees it: the login, the pages, the files and the fault switches.
#include "sim/storage_page.h"
#include "support/files.h"
#include "support/sim_process.h"
#include "support/wait.h"

#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct Login {
  QString user;
  QString password;
};

struct Fetched {
  int status = 0; // 0: no answer
  QByteArray body;
  QNetworkReply::NetworkError error = QNetworkReply::NoError;
  QNetworkReply* reply = nullptr; // kept for headers; owned by the manager
};

// One GET; transferTimeoutMs ends a fetch that receives nothing for that long.
Fetched fetch(QNetworkAccessManager& network, const QString& url, std::optional<Login> login,
              int transferTimeoutMs = 30'000, const QByteArray& range = {}) {
  QNetworkRequest request{QUrl(url)};
  if (!range.isEmpty()) request.setRawHeader("Range", range);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::ManualRedirectPolicy);
  request.setTransferTimeout(transferTimeoutMs);
  if (login)
    request.setRawHeader("Authorization",
                         "Basic " + (login->user + ":" + login->password).toUtf8().toBase64());
  QNetworkReply* reply = network.get(request);
  Fetched fetched;
  QObject::connect(reply, &QIODevice::readyRead, [&] { fetched.body += reply->readAll(); });
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  loop.exec();
  if (reply->isOpen()) fetched.body += reply->readAll();
  fetched.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  fetched.error = reply->error();
  fetched.reply = reply;
  return fetched;
}

// The card's files by server path, in page order.
QStringList cardFiles(const QString& cardDir) {
  QStringList files;
  QDirIterator it(cardDir, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext())
    files << "/mnt/" + QDir(cardDir).relativeFilePath(it.next());
  files.sort();
  return files;
}

class SimServer : public testing::Test {
protected:
  void startSim(QStringList args = {}, int generate = 40) {
    m_sim.emplace(std::move(args), generate);
    ASSERT_TRUE(m_sim->start()) << m_sim->errorText().toStdString();
  }
  QString url(const QString& path) const { return "http://" + m_sim->baseAddress() + path; }
  Login login() const { return {m_sim->user(), m_sim->password()}; }
  Fetched get(const QString& path, int transferTimeoutMs = 30'000) {
    return fetch(m_network, url(path), login(), transferTimeoutMs);
  }
  Fetched getRange(const QString& path, const QByteArray& range) {
    return fetch(m_network, url(path), login(), 30'000, range);
  }
  QString firstRecording() const {
    for (const QString& file : cardFiles(m_sim->cardDir()))
      if (file.endsWith(".avi")) return file;
    return {};
  }

  std::optional<SimProcess> m_sim;
  QNetworkAccessManager m_network;
};

const QString kStorage = "/goform/storage?cmd=get&file.count";

TEST_F(SimServer, servesTheStoragePageOfItsCardAndEveryListedFile) {
  startSim();
  const Fetched page = get(kStorage);
  ASSERT_EQ(page.status, 200);
  const std::string expected =
      sdcb::sim::storagePageOf(sdcb::sim::scanCard(m_sim->cardDir().toStdString()));
  EXPECT_EQ(page.body.toStdString(), expected);

  const QStringList files = cardFiles(m_sim->cardDir());
  ASSERT_EQ(files.size(), 40);
  for (const QString& file : files) {
    SCOPED_TRACE(file.toStdString());
    EXPECT_TRUE(page.body.contains(("file.name=" + file + "\r\n").toUtf8()));
    const Fetched got = get(file);
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.body, readFile(m_sim->cardDir() + file.mid(4)));
    EXPECT_EQ(got.reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(),
              got.body.size());
  }
}

// Card names are bytes: the page lists them as they are, and a request for the escaped bytes
// gets the file, whether the name is UTF-8 or not.
TEST_F(SimServer, listsAndServesNamesOutsideAscii) {
  startSim({}, 0);
  const std::string folder = m_sim->cardDir().toStdString() + "/sd/2015_04_24/0/";
  const struct {
    std::string name;
    QString escaped;
  } cases[] = {{"caf\xC3\xA9_0800.avi", "caf%C3%A9_0800.avi"},
               {"caf\xE9_0900.avi", "caf%E9_0900.avi"}};
  for (const auto& c : cases)
    ASSERT_TRUE(writeFile(folder + c.name, "bytes of " + c.name));
  const Fetched page = get(kStorage);
  ASSERT_EQ(page.status, 200);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.escaped.toStdString());
    const QByteArray line = QByteArray("file.name=/mnt/sd/2015_04_24/0/") + c.name.c_str() + "\r\n";
    EXPECT_TRUE(page.body.contains(line));
    const Fetched got = get("/mnt/sd/2015_04_24/0/" + c.escaped);
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.body.toStdString(), "bytes of " + c.name);
  }
}

TEST_F(SimServer, asksForTheLoginOnEveryPath) {
  const QString user = "op@cam";
  const QString password = "p@ss:w/rd";
  startSim({"--user", user, "--password", password});
  const QString paths[] = {kStorage, "/goform/systeminfo?cmd=get", firstRecording(),
                           "/no/such/page"};
  const struct {
    const char* name;
    std::optional<Login> login;
    bool accepted;
  } cases[] = {
      {"no login", std::nullopt, false},
      {"wrong password", Login{user, "p@ss:w"}, false},
      {"wrong user", Login{"op", password}, false},
      {"default login", Login{"admin", "admin"}, false},
      {"right login", Login{user, password}, true},
  };
  for (const QString& path : paths) {
    for (const auto& c : cases) {
      SCOPED_TRACE(path.toStdString() + ", " + c.name);
      const Fetched got = fetch(m_network, url(path), c.login);
      if (c.accepted) {
        EXPECT_NE(got.status, 401);
      } else {
        EXPECT_EQ(got.status, 401);
        EXPECT_TRUE(got.reply->rawHeader("WWW-Authenticate").startsWith("Basic "));
      }
    }
  }
}

TEST_F(SimServer, answersSystemInfoWithAPageLongerThanAScreen) {
  startSim();
  const Fetched info = get("/goform/systeminfo?cmd=get");
  EXPECT_EQ(info.status, 200);
  ASSERT_TRUE(info.body.endsWith("\r\n"));
  EXPECT_EQ(info.body.count("\n"), info.body.count("\r\n")) << "every line ends with CR LF";
  QStringList lines = QString::fromUtf8(info.body.chopped(2)).split("\r\n");
  const QRegularExpression setting("^([a-z][a-z0-9_]*\\.[a-z0-9_]+)=(.+)$");
  // The tool drops the first line of every page it captures: it carries no setting.
  EXPECT_FALSE(setting.match(lines.takeFirst()).hasMatch());
  // A 650 pixel high text box shows some 40 lines; this must need its scroll bar.
  EXPECT_GE(lines.size(), 80);
  QSet<QString> keys;
  for (const QString& line : lines) {
    const QRegularExpressionMatch match = setting.match(line);
    EXPECT_TRUE(match.hasMatch()) << line.toStdString();
    EXPECT_FALSE(keys.contains(match.captured(1))) << "keys are unique: " << line.toStdString();
    keys.insert(match.captured(1));
  }
  for (const char* key : {"system.model", "system.firmware", "system.mac", "system.uptime",
                          "network.ip", "camera1.resolution", "camera4.bitrate"})
    EXPECT_TRUE(keys.contains(key)) << key;
  // The window parses every page it captures: this one must not look like a listing.
  EXPECT_FALSE(info.body.contains("/mnt/"));
  EXPECT_FALSE(info.body.contains("storage."));
  EXPECT_FALSE(info.body.contains("file.name"));
}

TEST_F(SimServer, recordsARestartInItsAccessLogAndStaysUp) {
  startSim();
  const QByteArray restart = "GET /goform/maintenance?cmd=set&restart=yes restart requested";
  EXPECT_EQ(get("/goform/maintenance?cmd=get").status, 200);
  EXPECT_FALSE(m_sim->accessLog().contains("restart requested"));
  EXPECT_EQ(get("/goform/maintenance?cmd=set&restart=yes").status, 200);
  EXPECT_EQ(m_sim->accessLog().count(restart), 1);
  EXPECT_EQ(get(kStorage).status, 200) << "without --restart-down the server stays up";
}

// Raw requests, since a client library may tidy the path before it leaves.
QByteArray rawStatusLine(quint16 port, const QByteArray& target, const Login& login) {
  QTcpSocket socket;
  socket.connectToHost("127.0.0.1", port);
  if (!socket.waitForConnected()) return {};
  socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
               "Authorization: Basic " + (login.user + ":" + login.password).toUtf8().toBase64() +
               "\r\n\r\n");
  while (!socket.canReadLine() && socket.waitForReadyRead()) {
  }
  return socket.readLine().trimmed();
}

TEST_F(SimServer, keepsRequestsInsideTheCardFolder) {
  startSim();
  const QString outside = QDir(m_sim->cardDir()).filePath("../outside.txt");
  ASSERT_TRUE(writeFile(outside, "secret"));
  ASSERT_TRUE(QFile::link(outside, m_sim->cardDir() + "/sd/link.txt"));
  const QByteArray targets[] = {"/mnt/../outside.txt",
                                "/mnt/%2e%2e/outside.txt",
                                "/mnt/sd/../../outside.txt",
                                "/mnt/sd/link.txt",
                                "/mnt/sd/missing.avi",
                                "/mnt/sd",
                                "/mnt/"};
  for (const QByteArray& target : targets) {
    SCOPED_TRACE(target.toStdString());
    EXPECT_EQ(rawStatusLine(m_sim->port(), target, login()), "HTTP/1.1 404 Not Found");
  }
}

TEST_F(SimServer, answersTheStatusGivenForAPathOrAPrefix) {
  startSim({"--status", "/goform/systeminfo=500", "--status", kStorage + "=503", "--status",
            "/mnt/sd/snapshort/*=403"});
  const struct {
    QString path;
    int status;
  } cases[] = {
      {"/goform/systeminfo?cmd=get", 500},
      {"/goform/systeminfo", 500},
      {"/goform/systeminfo2", 404},
      {kStorage, 503},
      {"/goform/storage?cmd=get", 200},
      {"/mnt/sd/snapshort/anything.jpg", 403},
      {firstRecording(), 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    EXPECT_EQ(get(c.path).status, c.status);
  }
}

TEST_F(SimServer, redirectsWhereAsked) {
  startSim({"--redirect", "/old=/goform/systeminfo?cmd=get"});
  const Fetched got = get("/old");
  EXPECT_EQ(got.status, 302);
  EXPECT_EQ(got.reply->rawHeader("Location"), "/goform/systeminfo?cmd=get");
}

TEST_F(SimServer, cutsAFileAfterTheGivenBytesBehindAFullContentLength) {
  startSim({"--cut-after", "1000"});
  const QString file = firstRecording();
  const QByteArray whole = readFile(m_sim->cardDir() + file.mid(4));
  const Fetched got = get(file);
  EXPECT_EQ(got.reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(), whole.size());
  EXPECT_EQ(got.body, whole.left(1000));
  // Qt ends some cut replies as if complete; the body short of its length is what tells.
  EXPECT_EQ(
      get(kStorage).body.size(),
      qsizetype(
          sdcb::sim::storagePageOf(sdcb::sim::scanCard(m_sim->cardDir().toStdString())).size()))
      << "pages are outside the default fault path";
}

TEST_F(SimServer, answersARangeWithThatPartOfTheFile) {
  startSim({"--size", "5000"});
  const QString file = firstRecording();
  const QByteArray whole = readFile(m_sim->cardDir() + file.mid(4));
  ASSERT_EQ(whole.size(), 5000);
  struct Case {
    QByteArray range;
    int status;
    QByteArray body;
    QByteArray contentRange;
  };
  const Case cases[] = {
      {"bytes=1000-", 206, whole.mid(1000), "bytes 1000-4999/5000"},
      {"bytes=10-19", 206, whole.mid(10, 10), "bytes 10-19/5000"},
      {"bytes=4990-99999", 206, whole.mid(4990), "bytes 4990-4999/5000"},
      {"bytes=5000-", 416, "416 Range Not Satisfiable\r\n", "bytes */5000"},
      {"bytes=-100", 200, whole, ""},
      {"bytes=0-1,3-4", 200, whole, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range.toStdString());
    const Fetched got = getRange(file, c.range);
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.body, c.body);
    EXPECT_EQ(got.reply->rawHeader("Content-Range"), c.contentRange);
  }
  EXPECT_EQ(getRange("/mnt/sd/none.avi", "bytes=1000-").body, "404 Not Found\r\n");
  EXPECT_EQ(getRange(kStorage, "bytes=1000-").status, 200) << "pages are always whole";
  EXPECT_TRUE(m_sim->accessLog().contains("206 (Range: bytes=1000-)"));
}

TEST_F(SimServer, ignoresRangesWhenToldTo) {
  startSim({"--size", "5000", "--no-ranges"});
  const QString file = firstRecording();
  const Fetched got = getRange(file, "bytes=1000-");
  EXPECT_EQ(got.status, 200);
  EXPECT_EQ(got.body, readFile(m_sim->cardDir() + file.mid(4)));
}

TEST_F(SimServer, cutsOnlyTheFirstRequestOfEachFileWhenToldTo) {
  startSim({"--size", "5000", "--cut-after", "1000", "--fault-once"});
  const QStringList files = cardFiles(m_sim->cardDir()).filter(".avi");
  ASSERT_GE(files.size(), 2);
  const QByteArray whole = readFile(m_sim->cardDir() + files[0].mid(4));
  const Fetched cut = get(files[0]);
  EXPECT_EQ(cut.body, whole.left(1000));
  const Fetched rest = getRange(files[0], "bytes=1000-");
  EXPECT_EQ(rest.status, 206);
  EXPECT_EQ(cut.body + rest.body, whole);
  EXPECT_EQ(get(files[0]).body, whole);
  EXPECT_EQ(get(files[1]).body.size(), 1000) << "every file is cut once";
}

TEST_F(SimServer, stallsAfterTheGivenBytesOnTheFaultPathOnly) {
  startSim({"--stall-after", "100", "--fault-path", "/goform/storage"});
  const Fetched stalled = get(kStorage, 500);
  EXPECT_EQ(stalled.status, 200);
  EXPECT_EQ(stalled.body.size(), 100);
  EXPECT_EQ(stalled.error, QNetworkReply::OperationCanceledError) << "ended by the time-out";
  EXPECT_EQ(get(firstRecording()).error, QNetworkReply::NoError);
}

TEST_F(SimServer, throttledFilesArriveWhole) {
  startSim({"--rate", "40000"});
  const QString file = firstRecording();
  EXPECT_EQ(get(file).body, readFile(m_sim->cardDir() + file.mid(4)));
}

TEST_F(SimServer, holdsARequestWithoutAnswer) {
  startSim({"--no-answer", "/goform/systeminfo*"});
  const Fetched held = get("/goform/systeminfo?cmd=get", 500);
  EXPECT_EQ(held.status, 0);
  EXPECT_TRUE(held.body.isEmpty());
  EXPECT_EQ(get(kStorage).status, 200);
}

TEST_F(SimServer, listsGeneratedLinesInsteadOfTheCardWhenAsked) {
  startSim({"--listing-lines", "1234"}, 10);
  const Fetched page = get(kStorage);
  EXPECT_EQ(page.body.count("\r\nfile.name=/mnt/"), 1234);
  for (const QString& file : cardFiles(m_sim->cardDir()))
    EXPECT_FALSE(page.body.contains(file.toUtf8()));
}

TEST_F(SimServer, goesDownAfterARestartAndComesBackOnTheSamePort) {
  startSim({"--restart-down", "1"});
  EXPECT_EQ(get("/goform/maintenance?cmd=set&restart=yes").status, 200);
  EXPECT_EQ(get(kStorage).error, QNetworkReply::ConnectionRefusedError);
  Fetched again;
  waitFor([&] {
    again = get(kStorage);
    return again.status == 200;
  });
  EXPECT_EQ(again.status, 200);
}

TEST_F(SimServer, endsCleanlyOnTerminateWhileATransferStalls) {
  startSim({"--stall-after", "10"});
  QNetworkRequest request{QUrl(url(firstRecording()))};
  request.setRawHeader("Authorization", "Basic YWRtaW46YWRtaW4=");
  QNetworkReply* reply = m_network.get(request);
  QSignalSpy received(reply, &QIODevice::readyRead);
  ASSERT_TRUE(received.wait(30'000));
  EXPECT_TRUE(m_sim->stop());
  QSignalSpy finished(reply, &QNetworkReply::finished);
  ASSERT_TRUE(reply->isFinished() || finished.wait(30'000));
  // The client's verdict on the early close varies; the bytes it got do not.
  EXPECT_EQ(reply->readAll().size(), 10);
}

} // namespace
