// The downloader against the real simulator (and a scripted server where a reply must be odd):
// event order, failures that leave files alone, temp files, names, credentials, two copies.
#include "platform/web_copy.h"
#include "support/permission_bits.h"
#include "support/sim_process.h"
#include "tests/platform/web_copy_test_support.h"

#include "net/http_engine.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#endif

using namespace sdcb;
using namespace sdcb::webcopytest;

namespace {

class WebCopyTest : public ::testing::Test {
protected:
  void startSim(QStringList args = {}, int generate = 12) {
    m_sim = std::make_unique<SimProcess>(std::move(args), generate);
    ASSERT_TRUE(m_sim->start()) << m_sim->errorText().toStdString();
  }

  // Server paths of the card's files whose names end in suffix, in a stable order.
  QStringList cardFiles(const QString& suffix) const {
    QStringList paths;
    const QDir card(m_sim->cardDir());
    QDirIterator it(m_sim->cardDir(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString file = it.next();
      if (file.endsWith(suffix)) paths << QStringLiteral("/mnt/") + card.relativeFilePath(file);
    }
    paths.sort();
    return paths;
  }

  QByteArray cardBytes(const QString& serverPath) const {
    return readFile(m_sim->cardDir() + QLatin1Char('/') + serverPath.mid(5));
  }

  WebCopyItem item(const QString& serverPath, const QString& dir, const QString& name = {}) const {
    return {QStringLiteral("http://") + m_sim->baseAddress() + serverPath, dir, name};
  }

  void login(WebCopy& copy) const {
    copy.ProxyUserID = m_sim->user();
    copy.ProxyPassword = m_sim->password();
  }

  QString path(const QString& relative) const { return m_tmp.filePath(relative); }

  QTemporaryDir m_tmp;
  std::unique_ptr<SimProcess> m_sim;
  // Goes before the simulator, so that it does not wait for idle connections to time out.
  sdcb::HttpEngine m_network;
};

TEST_F(WebCopyTest, ReportsEveryItemInOrderAndTheEndLast) {
  startSim({QStringLiteral("--status"), QStringLiteral("/mnt/sd/snapshort/*=404")});
  const QStringList avi = cardFiles(QStringLiteral(".avi"));
  const QStringList jpg = cardFiles(QStringLiteral(".jpg"));
  ASSERT_GE(avi.size(), 2);
  ASSERT_GE(jpg.size(), 1);
  const QString dir = path(QStringLiteral("dl"));
  WebCopy copy(&m_network);
  login(copy);
  copy.Items = {item(avi[0], dir), item(jpg[0], dir), item(avi[1], dir)};
  Recorder rec(copy);
  bool dialogOpenAtEnd = true;
  QObject::connect(&copy, &WebCopy::OnCopyDone, &copy,
                   [&] { dialogOpenAtEnd = !visibleDialogs().isEmpty(); });

  const int id = copy.ThreadExecute();
  EXPECT_TRUE(rec.events.isEmpty()) << "the copy begins at the next turn of the event loop";
  EXPECT_EQ(copy.runningCopies(), 1);
  ASSERT_TRUE(rec.waitDone(id));

  EXPECT_EQ(rec.eventsOf(id), (QStringList{"file 0", "file 1", "file 2", "done"}));
  EXPECT_FALSE(dialogOpenAtEnd);
  EXPECT_EQ(copy.runningCopies(), 0);
  const WebCopyResult result = rec.result(id);
  EXPECT_EQ(result.total, 3);
  EXPECT_FALSE(result.cancelled);
  ASSERT_EQ(result.failures.size(), 1);
  EXPECT_EQ(result.failures[0].index, 1);
  EXPECT_EQ(result.failures[0].fileName, jpg[0].section('/', -1));
  EXPECT_EQ(result.failures[0].reason, "HTTP 404 Not Found");
  for (const QString& file : {avi[0], avi[1]})
    EXPECT_EQ(readFile(dir + "/" + file.section('/', -1)), cardBytes(file));
  EXPECT_FALSE(QFile::exists(dir + "/" + jpg[0].section('/', -1)));
  EXPECT_EQ(copy.Items.size(), 3) << "the queue stays for the caller to empty";
}

// The files are fetched on a worker thread, but every event is raised on the downloader's own
// thread, where the window's handlers may touch the window.
TEST_F(WebCopyTest, RaisesEveryEventOnItsOwnThread) {
  startSim();
  const QStringList avi = cardFiles(".avi");
  ASSERT_GE(avi.size(), 3);
  WebCopy copy(&m_network);
  login(copy);
  copy.Items = {item(avi[0], path("dl")), item(avi[1], path("dl")), item(avi[2], path("dl"))};
  QList<QThread*> threads;
  const auto where = [&] { threads << QThread::currentThread(); };
  QObject::connect(&copy, &WebCopy::OnFileDone, &copy, where, Qt::DirectConnection);
  QObject::connect(&copy, &WebCopy::OnCopyDone, &copy, where, Qt::DirectConnection);
  Recorder rec(copy);
  const int id = copy.ThreadExecute();
  ASSERT_TRUE(rec.waitDone(id));
  EXPECT_EQ(threads, QList<QThread*>(4, copy.thread()));
  EXPECT_EQ(rec.eventsOf(id), (QStringList{"file 0", "file 1", "file 2", "done"}));
}

TEST_F(WebCopyTest, AnEmptyListOpensAndClosesTheDialogAndEnds) {
  startSim();
  WebCopy copy(&m_network);
  Recorder rec(copy);
  ShowWatcher shown;
  const int id = copy.ThreadExecute();
  ASSERT_TRUE(rec.waitDone(id));
  EXPECT_EQ(rec.eventsOf(id), QStringList{"done"});
  EXPECT_EQ(shown.titles, QStringList{"Downloading ..."});
  EXPECT_TRUE(visibleDialogs().isEmpty());
}

TEST_F(WebCopyTest, CancelDuringTheSecondOfThreeKeepsTheFirstAndFetchesNoMore) {
  startSim({"--size", "1000000", "--rate", "1000000"});
  const QStringList avi = cardFiles(".avi");
  ASSERT_GE(avi.size(), 3);
  const QString dir = path("dl");
  QDir().mkpath(dir);
  const QString second = dir + "/" + avi[1].section('/', -1);
  writeFile(second, "from an earlier run");
  WebCopy copy(&m_network);
  login(copy);
  copy.Items = {item(avi[0], dir), item(avi[1], dir), item(avi[2], dir)};
  Recorder rec(copy);

  const int id = copy.ThreadExecute();
  ASSERT_TRUE(waitFor([&] {
    return rec.eventsOf(id).contains("file 0") && QFileInfo(tempFileOf(second)).size() > 0;
  }));
  const QList<QWidget*> dialogs = visibleDialogs();
  ASSERT_EQ(dialogs.size(), 1);
  auto* cancel = dialogs[0]->findChild<QPushButton*>("Cancel");
  ASSERT_NE(cancel, nullptr);
  QTest::mouseClick(cancel, Qt::LeftButton);
  EXPECT_EQ(rec.eventsOf(id), (QStringList{"file 0", "cancel"})) << "the cancel is told at once";
  ASSERT_TRUE(rec.waitDone(id));

  EXPECT_EQ(rec.eventsOf(id), (QStringList{"file 0", "cancel", "done"}));
  EXPECT_TRUE(rec.result(id).cancelled);
  EXPECT_TRUE(rec.result(id).failures.isEmpty()) << "a cancelled item is no failure";
  EXPECT_EQ(readFile(dir + "/" + avi[0].section('/', -1)), cardBytes(avi[0]));
  EXPECT_EQ(readFile(second), "from an earlier run");
  EXPECT_FALSE(QFile::exists(dir + "/" + avi[2].section('/', -1)));
  EXPECT_EQ(partFiles(m_tmp.path()), QStringList{});
  EXPECT_TRUE(visibleDialogs().isEmpty());
}

struct RefusalCase {
  const char* name;
  QStringList simArgs;
  bool wrongPassword;
  bool noLogin; // the copy is given no login at all
  const char* reason;
};
void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

class RefusedItem : public WebCopyTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusedItem, FailsWithItsStatusAndLeavesTheExistingFileAlone) {
  const RefusalCase& c = GetParam();
  startSim(c.simArgs);
  const QString avi = cardFiles(".avi").value(0);
  const QString target = path(avi.section('/', -1));
  writeFile(target, "kept");
  WebCopy copy(&m_network);
  if (!c.noLogin) login(copy);
  if (c.wrongPassword) copy.ProxyPassword = "wrong";
  copy.Items = {item(avi, m_tmp.path())};
  Recorder rec(copy);
  const int id = copy.ThreadExecute();
  ASSERT_TRUE(rec.waitDone(id));

  EXPECT_EQ(rec.eventsOf(id), (QStringList{"file 0", "done"}));
  ASSERT_EQ(rec.result(id).failures.size(), 1);
  EXPECT_EQ(rec.result(id).failures[0].reason, c.reason);
  EXPECT_EQ(readFile(target), "kept");
  EXPECT_EQ(partFiles(m_tmp.path()), QStringList{});
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, RefusedItem,
    ::testing::Values(
        RefusalCase{"WrongPassword", {}, true, false, "HTTP 401 Unauthorized"},
        RefusalCase{"NoLoginIsRefused", {}, false, true, "HTTP 401 Unauthorized"},
        RefusalCase{"NotFound", {"--status", "/mnt/*=404"}, false, false, "HTTP 404 Not Found"},
        RefusalCase{"ServerError",
                    {"--status", "/mnt/*=500"},
                    false,
                    false,
                    "HTTP 500 Internal Server Error"},
        RefusalCase{"RedirectIsNotFollowed",
                    {"--redirect", "/mnt/*=/goform/systeminfo?cmd=get"},
                    false,
                    false,
                    "HTTP 302 Found"}),
    [](const auto& info) { return std::string(info.param.name); });

struct BreakCase {
  const char* name;
  const char* fault;
  const char* faultValue;
  const char* reasonPattern; // %1: the file's size
  const char* asked;         // the recording's requests, as requestsLogged() gives them
};
void PrintTo(const BreakCase& c, std::ostream* os) {
  *os << c.name;
}

class BrokenTransfer : public WebCopyTest, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(BrokenTransfer, FailsWithAReasonLeavesNoTempAndGoesOn) {
  const BreakCase& c = GetParam();
  // The fault hits recordings only; the snapshot after it must still arrive.
  startSim({c.fault, c.faultValue, "--fault-path", "/mnt/sd/2", "--size", "100000"});
  const QString avi = cardFiles(".avi").value(0);
  const QString jpg = cardFiles(".jpg").value(0);
  const QString target = path(avi.section('/', -1));
  writeFile(target, "kept");
  WebCopy copy(&m_network);
  copy.setStallTimeoutMs(300);
  copy.setRetryDelaysMs({20, 20});
  login(copy);
  copy.Items = {item(avi, m_tmp.path()), item(jpg, m_tmp.path())};
  Recorder rec(copy);
  const int id = copy.ThreadExecute();
  ASSERT_TRUE(rec.waitDone(id));

  EXPECT_EQ(rec.eventsOf(id), (QStringList{"file 0", "file 1", "done"}));
  ASSERT_EQ(rec.result(id).failures.size(), 1);
  EXPECT_EQ(rec.result(id).failures[0].index, 0);
  QString reason = c.reasonPattern;
  if (reason.contains("%1")) reason = reason.arg(100000);
  EXPECT_EQ(rec.result(id).failures[0].reason, reason);
  EXPECT_EQ(readFile(target), "kept");
  EXPECT_EQ(readFile(path(jpg.section('/', -1))), cardBytes(jpg));
  EXPECT_EQ(partFiles(m_tmp.path()), QStringList{});
  // A stalled request is logged when its connection ends.
  const auto logged = [&] {
    return requestsLogged(m_sim->accessLog(), avi).join(QLatin1Char(' ')).toStdString();
  };
  waitFor([&] { return logged() == c.asked; });
  EXPECT_EQ(logged(), c.asked);
}

INSTANTIATE_TEST_SUITE_P(Faults, BrokenTransfer,
                         // Each new try continues where the last one stopped.
                         ::testing::Values(BreakCase{"ConnectionCut", "--cut-after", "1000",
                                                     "connection cut after 3000 of %1 bytes",
                                                     "whole bytes=1000- bytes=2000-"},
                                           BreakCase{"Stall", "--stall-after", "1000",
                                                     "timed out: no data for 0.3 seconds",
                                                     "whole bytes=1000- bytes=2000-"},
                                           BreakCase{"NoAnswer", "--no-answer", "/mnt/sd/2*",
                                                     "timed out: no data for 0.3 seconds",
                                                     "whole"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ScriptedCase {
  const char* name;
  QByteArray head;
  QByteArray body;
  const char* reason; // empty: the file is written
  QByteArray written;
};
void PrintTo(const ScriptedCase& c, std::ostream* os) {
  *os << c.name;
}

class ScriptedReply : public WebCopyTest, public ::testing::WithParamInterface<ScriptedCase> {};

TEST_P(ScriptedReply, KeepsOnlyCompleteFilesAndNeverMoreThanAnnounced) {
  const ScriptedCase& c = GetParam();
  ScriptedServer server(c.head, c.body);
  const QString target = path("a.avi");
  writeFile(target, "kept");
  WebCopy copy(&m_network);
  copy.setRetryDelaysMs({20, 20});
  copy.Items = {{server.address("/mnt/a.avi"), m_tmp.path(), {}}};
  Recorder rec(copy);
  const int id = copy.ThreadExecute();
  ASSERT_TRUE(rec.waitDone(id));

  EXPECT_EQ(rec.eventsOf(id), (QStringList{"file 0", "done"}));
  if (QByteArray(c.reason).isEmpty()) {
    EXPECT_TRUE(rec.result(id).failures.isEmpty());
    EXPECT_EQ(readFile(target), c.written);
  } else {
    ASSERT_EQ(rec.result(id).failures.size(), 1);
    EXPECT_EQ(rec.result(id).failures[0].reason, c.reason);
    EXPECT_EQ(readFile(target), "kept");
  }
  EXPECT_EQ(partFiles(m_tmp.path()), QStringList{});
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, ScriptedReply,
    ::testing::Values(
        ScriptedCase{"FewerBytesThanAnnounced",
                     "HTTP/1.1 200 OK\r\nContent-Length: 100",
                     QByteArray(40, 'x'),
                     "connection cut after 40 of 100 bytes",
                     {}},
        ScriptedCase{"NoLengthAndACleanEnd", "HTTP/1.1 200 OK\r\nConnection: close",
                     QByteArray(50, 'y'), "", QByteArray(50, 'y')},
        // HTTP ends the body at the announced length: the rest is never part of the file.
        ScriptedCase{"MoreBytesThanAnnounced",
                     "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close",
                     QByteArray(10, 'z') + QByteArray(10, '!'), "", QByteArray(10, 'z')},
        ScriptedCase{"EmptyFile", "HTTP/1.1 200 OK\r\nContent-Length: 0", {}, "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct FolderCase {
  const char* name;
  const char* targetDir;      // below the temporary folder
  const char* targetFilename; // empty: from the address
  void (*prepare)(const QString& root);
  const char* reasonStart; // empty: the file is written
};
void PrintTo(const FolderCase& c, std::ostream* os) {
  *os << c.name;
}

class TargetFolder : public WebCopyTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(TargetFolder, IsCreatedWhenMissingAndAFailureWritesNothing) {
  const FolderCase& c = GetParam();
  if (c.prepare) c.prepare(m_tmp.path());
  startSim();
  const QString avi = cardFiles(".avi").value(0);
  const QString dir = path(c.targetDir);
  // The engine's thread writes the files: made while the bits apply, it meets them as every
  // user does, so that a read-only folder is one for root too.
  std::optional<sdcb::HttpEngine> engine;
  {
    const PermissionBitsApply asAnyUser;
    ASSERT_TRUE(asAnyUser.active());
    engine.emplace();
  }
  WebCopy copy(&*engine);
  login(copy);
  copy.Items = {item(avi, dir, c.targetFilename)};
  Recorder rec(copy);
  const int id = copy.ThreadExecute();
  ASSERT_TRUE(rec.waitDone(id));

  const QString name =
      QByteArray(c.targetFilename).isEmpty() ? avi.section('/', -1) : QString(c.targetFilename);
  if (QByteArray(c.reasonStart).isEmpty()) {
    EXPECT_TRUE(rec.result(id).failures.isEmpty());
    EXPECT_EQ(readFile(dir + "/" + name), cardBytes(avi));
  } else {
    ASSERT_EQ(rec.result(id).failures.size(), 1);
    EXPECT_TRUE(rec.result(id).failures[0].reason.startsWith(c.reasonStart))
        << rec.result(id).failures[0].reason.toStdString();
    EXPECT_TRUE(rec.result(id).writtenFiles.isEmpty());
  }
  EXPECT_EQ(partFiles(m_tmp.path()), QStringList{});
}

INSTANTIATE_TEST_SUITE_P(
    Folders, TargetFolder,
    ::testing::Values(FolderCase{"MissingFolderWithParents", "a/b/c", "", nullptr, ""},
                      FolderCase{"FolderIsAFile", "plain", "",
                                 [](const QString& root) { writeFile(root + "/plain", "a file"); },
                                 "cannot create "},
                      FolderCase{"ReadOnlyFolder", "ro", "",
                                 [](const QString& root) {
                                   QDir(root).mkdir("ro");
                                   QFile::setPermissions(root + "/ro",
                                                         QFile::ReadOwner | QFile::ExeOwner);
                                 },
                                 "cannot create "},
                      FolderCase{"TargetNameIsAFolder", "dl", "taken",
                                 [](const QString& root) { QDir(root).mkpath("dl/taken"); },
                                 "cannot replace "}),
    [](const auto& info) { return std::string(info.param.name); });

// A full disk is made with a file size limit, which only POSIX has.
#ifndef _WIN32
// Files may grow to limit bytes while the object lives; beyond, a write fails as on a full disk.
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t limit) {
    getrlimit(RLIMIT_FSIZE, &m_old);
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{limit, m_old.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
  rlimit m_old{};
  void (*m_oldHandler)(int) = nullptr;
};

TEST_F(WebCopyTest, AWriteThatFailsLeavesNoTempAndTheOldFile) {
  startSim({"--size", "200000"});
  const QString avi = cardFiles(".avi").value(0);
  const QString target = path(avi.section('/', -1));
  writeFile(target, "kept");
  WebCopy copy(&m_network);
  login(copy);
  copy.Items = {item(avi, m_tmp.path())};
  Recorder rec(copy);
  int id = 0;
  {
    const FileSizeLimit limit(100'000);
    id = copy.ThreadExecute();
    ASSERT_TRUE(rec.waitDone(id));
  }
  EXPECT_EQ(rec.eventsOf(id), (QStringList{"file 0", "done"}));
  ASSERT_EQ(rec.result(id).failures.size(), 1);
  EXPECT_TRUE(rec.result(id).failures[0].reason.startsWith("cannot write "))
      << rec.result(id).failures[0].reason.toStdString();
  EXPECT_EQ(readFile(target), "kept");
  EXPECT_EQ(partFiles(m_tmp.path()), QStringList{});
}
#endif

TEST_F(WebCopyTest, ItemsWithoutASafeNameOrAReachableAddressFailAndTheRestGoesOn) {
  startSim();
  const QString avi = cardFiles(".avi").value(0);
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  const quint16 closedPort = closed.serverPort();
  closed.close();
  const QString dir = path("dl");
  const QString base = "http://" + m_sim->baseAddress();
  WebCopy copy(&m_network);
  login(copy);
  const struct {
    WebCopyItem item;
    const char* reasonStart;
  } cases[] = {
      {{base + "/mnt/sd/", dir, {}}, "unsafe file name"},
      {item(avi, dir, ".."), "unsafe file name"},
      {item(avi, dir, "../escaped.avi"), "unsafe file name"},
      {{"ftp://127.0.0.1/mnt/x.avi", dir, {}}, "cannot open the address"},
      {{"ftp://owner:hunter2@127.0.0.1/mnt/x.avi", dir, {}}, "cannot open the address"},
      {{QString("http://127.0.0.1:%1/mnt/x.avi").arg(closedPort), dir, {}},
       "no connection: Connection refused"},
      {item(avi, dir), ""},
  };
  for (const auto& c : cases)
    copy.Items << c.item;
  Recorder rec(copy);
  const int id = copy.ThreadExecute();
  ASSERT_TRUE(rec.waitDone(id));

  EXPECT_EQ(rec.eventsOf(id).size(), std::size(cases) + 1);
  const WebCopyResult result = rec.result(id);
  ASSERT_EQ(result.failures.size(), static_cast<qsizetype>(std::size(cases)) - 1);
  for (int i = 0; i < result.failures.size(); ++i) {
    EXPECT_EQ(result.failures[i].index, i);
    EXPECT_TRUE(result.failures[i].reason.startsWith(cases[i].reasonStart))
        << i << ": " << result.failures[i].reason.toStdString();
    // The reason goes into error boxes and logs: never a login from the address.
    EXPECT_FALSE(result.failures[i].reason.contains("hunter2"))
        << i << ": " << result.failures[i].reason.toStdString();
  }
  EXPECT_EQ(QDir(m_tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList{"dl"});
  EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{avi.section('/', -1)});
}

TEST_F(WebCopyTest, AnEmptyFolderMeansTheCurrentFolder) {
  startSim();
  const QString avi = cardFiles(".avi").value(0);
  const CurrentFolder here(m_tmp.path());
  WebCopy copy(&m_network);
  login(copy);
  copy.Items = {item(avi, QString())};
  Recorder rec(copy);
  const int id = copy.ThreadExecute();
  ASSERT_TRUE(rec.waitDone(id));
  EXPECT_TRUE(rec.result(id).failures.isEmpty());
  EXPECT_EQ(readFile(path(avi.section('/', -1))), cardBytes(avi));
}

TEST_F(WebCopyTest, ASecondFileOfTheSameNameGetsAFreeNameAndAnOldFileIsReplaced) {
  startSim();
  const QString avi = cardFiles(".avi").value(0);
  const QString name = avi.section('/', -1);
  writeFile(path(name), "from an earlier run");
  WebCopy copy(&m_network);
  login(copy);
  copy.Items = {item(avi, m_tmp.path()), item(avi, m_tmp.path())};
  Recorder rec(copy);
  const int id = copy.ThreadExecute();
  ASSERT_TRUE(rec.waitDone(id));

  const QString second = path(name.chopped(4) + " (2).avi");
  EXPECT_EQ(rec.result(id).writtenFiles, (QStringList{path(name), second}));
  EXPECT_EQ(readFile(path(name)), cardBytes(avi));
  EXPECT_EQ(readFile(second), cardBytes(avi));
}

// Entries under names a temp file had or might have (a user's file, a second instance's
// half-written download, planted links) stay as they are after a download and after a failed
// one: a copy removes only the temp file it created.
TEST_F(WebCopyTest, EntriesUnderTempLikeNamesAreNeverTouched) {
  startSim();
  const QString avi = cardFiles(".avi").value(0);
  const QString name = avi.section('/', -1);
  ScriptedServer broken("HTTP/1.1 200 OK\r\nContent-Length: 100", QByteArray(40, 'x'));
  // Each new try of the broken download writes into the same temp file of its own.
  const QString outside = path("outside");
  writeFile(outside, "outside");
  const QString dir = path("dl");
  ASSERT_TRUE(QDir().mkpath(dir));
  const QString usersFile = dir + "/" + name + ".part";
  const QString otherInstance = dir + "/" + name + ".2.part";
  const QString link = dir + "/" + name + ".3.part";
  const QString dangling = dir + "/" + name + ".4.part";
  writeFile(usersFile, "a user's file");
  writeFile(otherInstance, "a second instance's download");
  ASSERT_TRUE(QFile::link(outside, link));
  ASSERT_TRUE(QFile::link(outside + ".new", dangling));
  QStringList expectedEntries = {name, name + ".part", name + ".2.part", name + ".3.part",
                                 name + ".4.part"};
  expectedEntries.sort();
  const auto expectUntouched = [&] {
    EXPECT_EQ(readFile(usersFile), "a user's file");
    EXPECT_EQ(readFile(otherInstance), "a second instance's download");
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), outside);
    EXPECT_EQ(QFileInfo(dangling).symLinkTarget(), outside + ".new");
    EXPECT_EQ(readFile(outside), "outside");
    EXPECT_FALSE(QFile::exists(outside + ".new"));
    EXPECT_EQ(
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        expectedEntries);
  };
  WebCopy copy(&m_network);
  copy.setRetryDelaysMs({20, 20});
  login(copy);
  Recorder rec(copy);

  copy.Items = {item(avi, dir)};
  const int good = copy.ThreadExecute();
  ASSERT_TRUE(rec.waitDone(good));
  EXPECT_TRUE(rec.result(good).failures.isEmpty());
  EXPECT_EQ(readFile(dir + "/" + name), cardBytes(avi));
  expectUntouched();

  copy.Items = {{broken.address(avi), dir, {}}};
  const int bad = copy.ThreadExecute();
  ASSERT_TRUE(rec.waitDone(bad));
  ASSERT_EQ(rec.result(bad).failures.size(), 1);
  EXPECT_EQ(rec.result(bad).failures[0].reason, "connection cut after 40 of 100 bytes");
  EXPECT_EQ(readFile(dir + "/" + name), cardBytes(avi));
  expectUntouched();
}

// The temp name still fits the file system for the longest name a target may have.
TEST_F(WebCopyTest, TheLongestNameGetsATempFileToo) {
  startSim();
  const QString avi = cardFiles(".avi").value(0);
  const QString name = QString(125, QChar(0xE9)) + ".avi"; // 254 bytes in UTF-8
  const QString dir = path("dl");
  WebCopy copy(&m_network);
  login(copy);
  copy.Items = {item(avi, dir, name)};
  Recorder rec(copy);
  const int id = copy.ThreadExecute();
  ASSERT_TRUE(rec.waitDone(id));
  EXPECT_TRUE(rec.result(id).failures.isEmpty());
  EXPECT_EQ(readFile(dir + "/" + name), cardBytes(avi));
  EXPECT_EQ(partFiles(m_tmp.path()), QStringList{});
}

// The server names the files: only card files of the required kind are written, and never one
// of the program's own files, however the download folder leads to the program's folder.
TEST_F(WebCopyTest, NamesFromTheServerNeverChooseTheProgramsOwnFiles) {
  startSim({}, 0);
  const QString day = "/sd/2015_04_24/0/";
  const QByteArray names[] = {"rec_0800.avi",    "REC_0900.AVI",      "Grandstream.avi",
                              "grandstream.AVI", "SDCardBrowser.ini", "SDCardBrowser",
                              ".bashrc",         "chn1_0800.jpg",     "a\nb.avi"};
  ASSERT_TRUE(QDir().mkpath(m_sim->cardDir() + day));
  for (const QByteArray& name : names)
    writeFile(m_sim->cardDir() + day + QString::fromUtf8(name), "card " + name);
  const QString program = path("program");
  const QStringList own = {"SDCardBrowser", "SDCardBrowser.ini", "SDCardBrowser-guide.html",
                           "Grandstream.avi", "Grandstream.jpg"};
  ASSERT_TRUE(QDir().mkpath(program));
  ASSERT_TRUE(QFile::link(program, path("link")));
  const QString folders[] = {program,       program + "/",      program + "/./",
                             path("link"),  path("link") + "/", program + "/../program",
                             path("link/.")};
  for (const QString& folder : folders) {
    SCOPED_TRACE(folder.toStdString());
    for (const QString& file : own)
      writeFile(program + "/" + file, "own");
    writeFile(program + "/rec_0800.avi", "an earlier copy");
    WebCopy copy(&m_network);
    login(copy);
    copy.RequiredExtension = ".avi";
    for (const QString& file : own)
      copy.ProtectedPaths << program + "/" + file;
    for (const QByteArray& name : names)
      copy.Items << item("/mnt" + day + QString::fromLatin1(name.toPercentEncoding()), folder);
    // A name the caller gives is its own choice, even one of the program's files.
    copy.Items << item("/mnt" + day + "rec_0800.avi", folder, "Grandstream.avi");
    Recorder rec(copy);
    const int id = copy.ThreadExecute();
    ASSERT_TRUE(rec.waitDone(id));

    EXPECT_EQ(rec.eventsOf(id).size(), std::size(names) + 2);
    EXPECT_EQ(rec.eventsOf(id).last(), "done");
    QStringList refused;
    for (const WebCopyFailure& failure : rec.result(id).failures) {
      EXPECT_EQ(failure.reason.toStdString(), "unsafe file name") << failure.fileName.toStdString();
      refused << failure.fileName;
    }
    EXPECT_EQ(refused, (QStringList{"Grandstream.avi", "grandstream.AVI", "SDCardBrowser.ini",
                                    "SDCardBrowser", ".bashrc", "chn1_0800.jpg", "a\\u000Ab.avi"}));
    EXPECT_EQ(readFile(program + "/rec_0800.avi"), "card rec_0800.avi");
    EXPECT_EQ(readFile(program + "/REC_0900.AVI"), "card REC_0900.AVI");
    EXPECT_EQ(readFile(program + "/Grandstream.avi"), "card rec_0800.avi");
    for (const QString& file : own) {
      if (file != "Grandstream.avi") {
        EXPECT_EQ(readFile(program + "/" + file), "own") << file.toStdString();
      }
    }
    QStringList expected = own + QStringList{"rec_0800.avi", "REC_0900.AVI"};
    expected.sort();
    QStringList entries = QDir(program).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                  QDir::NoDotAndDotDot);
    entries.sort();
    EXPECT_EQ(entries.join(" | ").toStdString(), expected.join(" | ").toStdString());
  }
}

// A file this copy has written is never taken as a later item's temp, whatever its name.
TEST_F(WebCopyTest, AWrittenFileNamedLikeATempStays) {
  startSim();
  const QStringList avi = cardFiles(".avi");
  ASSERT_GE(avi.size(), 2);
  const QString dir = path("dl");
  WebCopy copy(&m_network);
  login(copy);
  copy.Items = {item(avi[0], dir, "x.avi.part"), item(avi[1], dir, "x.avi")};
  Recorder rec(copy);
  const int id = copy.ThreadExecute();
  ASSERT_TRUE(rec.waitDone(id));

  EXPECT_TRUE(rec.result(id).failures.isEmpty());
  EXPECT_EQ(readFile(dir + "/x.avi.part"), cardBytes(avi[0]));
  EXPECT_EQ(readFile(dir + "/x.avi"), cardBytes(avi[1]));
  EXPECT_EQ(QDir(dir).entryList(QDir::Files), (QStringList{"x.avi", "x.avi.part"}));
}

TEST_F(WebCopyTest, TwoCopiesAtOnceKeepTheirOwnEventsAndFiles) {
  startSim({"--size", "300000", "--rate", "1500000"});
  const QStringList avi = cardFiles(".avi");
  ASSERT_GE(avi.size(), 5);
  WebCopy copy(&m_network);
  login(copy);
  Recorder rec(copy);
  copy.Items = {item(avi[0], path("a")), item(avi[1], path("a")), item(avi[2], path("a"))};
  const int first = copy.ThreadExecute();
  ASSERT_TRUE(waitFor([&] { return rec.eventsOf(first).contains("file 0"); }));
  const QList<QWidget*> before = visibleDialogs();
  copy.Items = {item(avi[3], path("b")), item(avi[4], path("b"))};
  const int second = copy.ThreadExecute();
  ASSERT_TRUE(waitFor([&] { return visibleDialogs().size() == 2; }));
  EXPECT_EQ(copy.runningCopies(), 2);
  QWidget* secondDialog = nullptr;
  for (QWidget* dialog : visibleDialogs())
    if (!before.contains(dialog)) secondDialog = dialog;
  ASSERT_NE(secondDialog, nullptr);
  QTest::mouseClick(secondDialog->findChild<QPushButton*>("Cancel"), Qt::LeftButton);
  ASSERT_TRUE(rec.waitDone(first));
  ASSERT_TRUE(rec.waitDone(second));

  EXPECT_EQ(rec.eventsOf(first), (QStringList{"file 0", "file 1", "file 2", "done"}));
  EXPECT_EQ(rec.eventsOf(second), (QStringList{"cancel", "done"}));
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(readFile(path("a/" + avi[i].section('/', -1))), cardBytes(avi[i]));
  EXPECT_EQ(partFiles(m_tmp.path()), QStringList{});
}

TEST_F(WebCopyTest, TwoCopiesWritingTheSameFileAtOnceLeaveItWhole) {
  startSim({"--size", "300000", "--rate", "1500000"});
  const QString avi = cardFiles(".avi").value(0);
  WebCopy copy(&m_network);
  login(copy);
  Recorder rec(copy);
  copy.Items = {item(avi, m_tmp.path(), "Grandstream.avi")};
  const int first = copy.ThreadExecute();
  const int second = copy.ThreadExecute();
  ASSERT_TRUE(rec.waitDone(first));
  ASSERT_TRUE(rec.waitDone(second));
  EXPECT_TRUE(rec.result(first).failures.isEmpty());
  EXPECT_TRUE(rec.result(second).failures.isEmpty());
  EXPECT_EQ(readFile(path("Grandstream.avi")), cardBytes(avi));
  EXPECT_EQ(partFiles(m_tmp.path()), QStringList{});
}

TEST_F(WebCopyTest, ADownloaderDestroyedMidCopyRemovesItsTempAndSaysNothing) {
  startSim({"--size", "1000000", "--rate", "500000"});
  const QString avi = cardFiles(".avi").value(0);
  const QString target = path(avi.section('/', -1));
  writeFile(target, "kept");
  auto copy = std::make_unique<WebCopy>(&m_network);
  login(*copy);
  copy->Items = {item(avi, m_tmp.path())};
  Recorder rec(*copy);
  copy->ThreadExecute();
  ASSERT_TRUE(waitFor([&] { return QFileInfo(tempFileOf(target)).size() > 0; }));
  copy.reset();
  QTest::qWait(50);
  EXPECT_TRUE(rec.events.isEmpty());
  EXPECT_EQ(readFile(target), "kept");
  EXPECT_EQ(partFiles(m_tmp.path()), QStringList{});
  EXPECT_TRUE(visibleDialogs().isEmpty());
}

struct CredentialCase {
  const char* name;
  const char* scheme;
  const char* user;
  const char* password;
  bool sent;
};
void PrintTo(const CredentialCase& c, std::ostream* os) {
  *os << c.name;
}

class Credentials : public WebCopyTest, public ::testing::WithParamInterface<CredentialCase> {};

TEST_P(Credentials, GoAsBasicAuthOnlyWithBothPartsOverPlainHttp) {
  const CredentialCase& c = GetParam();
  ScriptedServer server("HTTP/1.1 200 OK\r\nContent-Length: 2", "ok");
  WebCopy copy(&m_network);
  copy.ShowDialog = false;
  copy.ProxyUserID = c.user;
  copy.ProxyPassword = c.password;
  QString address = server.address("/mnt/a.avi");
  address.replace(0, 7, c.scheme);
  copy.Items = {{address, m_tmp.path(), {}}};
  Recorder rec(copy);
  const int id = copy.ThreadExecute();
  ASSERT_TRUE(rec.waitDone(id));

  ASSERT_EQ(server.requests.size(), 1);
  const QByteArray request = server.requests[0];
  EXPECT_EQ(headerOf(request, "User-Agent"), "WebCopy");
  const QByteArray expected =
      c.sent ? "Basic " + (QByteArray(c.user) + ':' + c.password).toBase64() : QByteArray();
  EXPECT_EQ(headerOf(request, "Authorization"), expected);
  EXPECT_FALSE(request.contains("@")) << "no credentials in the address";
  EXPECT_EQ(readFile(path("a.avi")), "ok");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Credentials,
    ::testing::Values(CredentialCase{"Both", "http://", "admin", "secret", true},
                      CredentialCase{"UpperCaseScheme", "HTTP://", "admin", "secret", true},
                      CredentialCase{"MixedCaseScheme", "hTtP://", "admin", "secret", true},
                      CredentialCase{"NoUser", "http://", "", "secret", false},
                      CredentialCase{"NoPassword", "http://", "admin", "", false},
                      CredentialCase{"NonAsciiPassword", "http://", "admin", "pässwort", true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
