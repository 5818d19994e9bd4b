// The unattended modes of the built program against the simulator, with no display at all.
#include "core/ledger/ledger.h"
#include "core/transfer/sha256.h"
#include "sim/card_generator.h"
#include "support/files.h"
#include "support/named_cases.h"
#include "support/recording_server.h"
#include "support/sim_process.h"
#include "support/tls_certificate.h"
#include "support/wait.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kRunTimeoutMs = 300'000;
// A password that must never show in the program's output; the simulator wants another.
const QString kSecret = QStringLiteral("Qx7-secret-PW");

struct ProgramRun {
  int exitCode = -1;
  QString out;
  QString err;
};

// Runs the program as cron would: no DISPLAY, no WAYLAND_DISPLAY, no platform chosen.
ProgramRun runProgram(const QStringList& args) {
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    env.remove(QString::fromLatin1(name));
  program.setProcessEnvironment(env);
  program.start(qEnvironmentVariable("SDCB_APP", SDCB_APP_BUILT), args);
  ProgramRun run;
  if (!program.waitForFinished(kRunTimeoutMs)) {
    program.kill();
    program.waitForFinished();
    run.err = QStringLiteral("<did not finish>");
    return run;
  }
  run.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
  run.out = QString::fromUtf8(program.readAllStandardOutput());
  run.err = QString::fromUtf8(program.readAllStandardError());
  return run;
}

// As runProgram, with arguments as bytes: QProcess would pass them on as UTF-8, and a path that
// is not UTF-8 would arrive as another path.
ProgramRun runProgramWithBytes(const std::vector<std::string>& args) {
  ProgramRun run;
  QTemporaryDir output;
  const std::string out = QFile::encodeName(output.filePath("out")).toStdString();
  const std::string err = QFile::encodeName(output.filePath("err")).toStdString();
  const std::string program =
      QFile::encodeName(qEnvironmentVariable("SDCB_APP", SDCB_APP_BUILT)).toStdString();
  std::vector<std::string> strings{program};
  strings.insert(strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : strings)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view variable(*entry);
    if (!variable.starts_with("DISPLAY=") && !variable.starts_with("WAYLAND_DISPLAY=") &&
        !variable.starts_with("QT_QPA_PLATFORM="))
      envp.push_back(*entry);
  }
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  const int started =
      posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) {
    run.err = QStringLiteral("<did not start>");
    return run;
  }
  int status = 0;
  const QDeadlineTimer deadline(kRunTimeoutMs);
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (deadline.hasExpired()) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      run.err = QStringLiteral("<did not finish>");
      return run;
    }
    QThread::msleep(20);
  }
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = QString::fromStdString(readFile(std::filesystem::path(out)));
  run.err = QString::fromStdString(readFile(std::filesystem::path(err)));
  return run;
}

// The names in a folder, as bytes.
std::set<std::string> entriesOf(const std::filesystem::path& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    names.insert(entry.path().filename().string());
  return names;
}

QStringList lines(const QString& text) {
  return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The card's files (server paths) in list order: those of a kind, of a day, of the cameras.
// lastDay: that of a card generated with --days-end.
QStringList cardFiles(int generated, bool snapshots, const QString& day,
                      const std::set<int>& cameras = {0, 1, 2, 3},
                      std::optional<QDate> lastDay = std::nullopt) {
  QStringList files;
  sdcb::sim::CardOptions options{generated, 1, 0, true};
  if (lastDay)
    options.lastDay = std::chrono::year_month_day{std::chrono::year{lastDay->year()},
                                                  std::chrono::month{unsigned(lastDay->month())},
                                                  std::chrono::day{unsigned(lastDay->day())}};
  for (const auto& entry : sdcb::sim::cardEntries(options)) {
    const QString path = QString::fromStdString(entry.serverPath);
    QString underscored = day;
    underscored.replace(QLatin1Char('-'), QLatin1Char('_'));
    if (entry.snapshot != snapshots || !path.contains(underscored)) continue;
    // Recordings name their camera as a folder, snapshots their channel (camera + 1).
    const int camera =
        snapshots ? path.mid(path.indexOf("chn") + 3, 1).toInt() - 1 : path.mid(19, 1).toInt();
    if (cameras.count(camera)) files << path;
  }
  return files;
}

class UnattendedRun : public testing::Test {
protected:
  static constexpr int kGenerated = 200; // three days: 2015-04-14 to 2015-04-16

  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    m_downloads = m_dir.filePath("downloads");
    m_settings = m_dir.filePath("settings.ini");
  }

  void startSim(QStringList extra = {}) {
    m_sim.emplace(QStringList{"--user", "owner", "--password", "card-pw"} + extra, kGenerated);
    ASSERT_TRUE(m_sim->start()) << m_sim->errorText().toStdString();
  }

  // A settings file as the window writes it; the download folder is in the test's folder.
  void writeSettings(const QString& server, const QString& password) {
    const QByteArray text = QStringLiteral("[IP_Cam]\r\nURL=%1\r\nUserName=owner\r\nPassword=%2\r\n"
                                           "Directory=%3\r\nAVIJPG=0\r\nCam0=1\r\nCam1=1\r\n"
                                           "Cam2=1\r\nCam3=1\r\n")
                                .arg(server, password, m_downloads)
                                .toUtf8();
    ASSERT_TRUE(writeFile(m_settings, text));
  }

  // The files in the download folder, without the folder's ledger.
  QStringList downloaded() const {
    QStringList names = QDir(m_downloads).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    names.removeIf([](const QString& name) { return name.startsWith(".sdcardbrowser-ledger"); });
    return names;
  }

  // Starts a download of day (camera 2's files of 2015-04-16) whose second file crawls, and
  // returns once the first is told fetched and the second is being written; out holds what the
  // run printed so far.
  void startWithSecondFileUnderWay(QProcess& program, const QStringList& day, QByteArray& out) {
    startSim({"--size", "300000", "--rate", "20000", "--fault-path", day[1]});
    writeSettings(m_sim->baseAddress(), "card-pw");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    program.setProcessEnvironment(env);
    program.start(qEnvironmentVariable("SDCB_APP", SDCB_APP_BUILT),
                  {"--download", "--from", "2015-04-16", "--to", "2015-04-16", "--cameras", "2",
                   "--settings", m_settings});
    const auto underWay = [&] {
      out += program.readAllStandardOutput();
      return out.contains("fetched " + day[0].toUtf8()) &&
             downloaded().filter(QStringLiteral(".part")).size() == 1;
    };
    ASSERT_TRUE(QTest::qWaitFor(underWay, 60'000)) << out.toStdString();
  }

  // Each of the entries has its row in the folder's ledger, with the digest of its file.
  void expectLedgerProves(const QStringList& entries) const {
    sdcb::LedgerOpen opened = sdcb::Ledger::open(m_downloads.toStdString());
    ASSERT_TRUE(opened.ledger) << opened.error;
    for (const QString& path : entries) {
      const auto row = opened.ledger->find(m_sim->origin().toStdString(), path.toStdString());
      ASSERT_TRUE(row) << path.toStdString();
      const QString file = m_downloads + "/" + QString::fromStdString(row->localName);
      EXPECT_EQ(row->sha256, sdcb::sha256OfFile(file.toStdString()).value_or("unreadable"))
          << path.toStdString();
      EXPECT_EQ(row->sha256, sdcb::sha256Hex(readFile(cardFile(path)).constData(),
                                             std::size_t(readFile(cardFile(path)).size())))
          << path.toStdString();
    }
  }

  QString cardFile(const QString& serverPath) const {
    return m_sim->cardDir() + serverPath.mid(QStringLiteral("/mnt").size());
  }

  QTemporaryDir m_dir;
  QString m_downloads;
  QString m_settings;
  std::optional<SimProcess> m_sim;
};

TEST_F(UnattendedRun, downloadsTheDateRangeByteForByteAndNothingElse) {
  startSim();
  writeSettings(m_sim->baseAddress(), "card-pw");
  const QByteArray settingsBefore = readFile(m_settings);

  const ProgramRun run = runProgram({"--download", "--from", "2015-04-15", "--to", "2015_04_15",
                                     "--cameras", "1,3", "--settings", m_settings});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

  const QStringList expected = cardFiles(kGenerated, false, "2015-04-15", {1, 3});
  ASSERT_FALSE(expected.isEmpty());
  QStringList expectedNames;
  QStringList expectedLines;
  for (const QString& path : expected) {
    expectedNames << path.section(QLatin1Char('/'), -1);
    expectedLines << "fetched " + path;
    EXPECT_EQ(readFile(m_downloads + "/" + expectedNames.back()), readFile(cardFile(path)))
        << path.toStdString();
  }
  expectedNames.sort();
  EXPECT_EQ(downloaded(), expectedNames);
  const QStringList out = lines(run.out);
  ASSERT_EQ(out.size(), expected.size() + 1) << run.out.toStdString();
  EXPECT_EQ(out.mid(0, expected.size()), expectedLines);
  EXPECT_TRUE(out.back().startsWith(QStringLiteral("%1 fetched, 0 failed").arg(expected.size())))
      << out.back().toStdString();
  // These modes never write the settings file.
  EXPECT_EQ(readFile(m_settings), settingsBefore);
}

// A run repeated by a timer asks the server for nothing it has. A file it fetched counts while
// it has the recorded length (its bytes are --verify's business); one changed since is left as
// it is and the recording fetched beside it; one removed is fetched again under its own name.
TEST_F(UnattendedRun, aSecondRunFetchesOnlyWhatIsMissingOrIncomplete) {
  startSim();
  writeSettings(m_sim->baseAddress(), "card-pw");
  const QStringList args{"--download", "--from", "2015-04-16", "--to",    "2015-04-16",
                         "--cameras",  "2",      "--settings", m_settings};
  const QStringList day = cardFiles(kGenerated, false, "2015-04-16", {2});
  ASSERT_GE(day.size(), 3);
  ASSERT_EQ(runProgram(args).exitCode, 0);
  const auto target = [&](const QString& path) {
    return m_downloads + "/" + path.section(QLatin1Char('/'), -1);
  };
  const QByteArray sameLength(int(readFile(cardFile(day[0])).size()), 'k');
  ASSERT_TRUE(writeFile(target(day[0]), sameLength));
  ASSERT_TRUE(writeFile(target(day[1]), "changed"));
  ASSERT_TRUE(QFile::remove(target(day[2])));
  const qsizetype logBefore = m_sim->accessLog().size();

  const ProgramRun second = runProgram(args);
  ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
  QStringList expectedLines;
  for (const QString& path : day)
    expectedLines << (path == day[1] || path == day[2] ? "fetched " : "already there ") + path;
  const QStringList out = lines(second.out);
  ASSERT_EQ(out.size(), day.size() + 1) << second.out.toStdString();
  EXPECT_EQ(out.mid(0, day.size()), expectedLines);
  EXPECT_TRUE(
      out.back().startsWith(QStringLiteral("2 fetched, 0 failed, %1 already there, of %2 files")
                                .arg(day.size() - 2)
                                .arg(day.size())))
      << out.back().toStdString();
  EXPECT_EQ(readFile(target(day[0])), sameLength);
  EXPECT_EQ(readFile(target(day[1])), "changed");
  QString numbered = target(day[1]);
  numbered.replace(".avi", " (2).avi");
  EXPECT_EQ(readFile(numbered), readFile(cardFile(day[1])));
  for (const QString& path : day.mid(2))
    EXPECT_EQ(readFile(target(path)), readFile(cardFile(path))) << path.toStdString();
  EXPECT_EQ(downloaded().size(), day.size() + 1) << "no temp file and no other name is left";
  const QByteArray log = m_sim->accessLog().mid(logBefore);
  for (const QString& path : day) {
    EXPECT_EQ(log.count(" HEAD " + path.toUtf8() + " "), 0) << path.toStdString();
    EXPECT_EQ(log.count(" GET " + path.toUtf8() + " "), path == day[1] || path == day[2] ? 1 : 0)
        << path.toStdString();
  }
}

// The owner's daily routine: yesterday's recordings from a card whose days end yesterday.
TEST_F(UnattendedRun, theDailyRoutineFetchesYesterdaysRecordings) {
  startSim({"--days-end", "yesterday"});
  writeSettings(m_sim->baseAddress(), "card-pw");
  const ProgramRun run = runProgram(
      {"--download", "--from", "yesterday", "--to", "yesterday", "--settings", m_settings});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QDate yesterday = QDate::currentDate().addDays(-1);
  const QStringList expected =
      cardFiles(kGenerated, false, yesterday.toString("yyyy-MM-dd"), {0, 1, 2, 3}, yesterday);
  ASSERT_FALSE(expected.isEmpty());
  QStringList names;
  for (const QString& path : expected) {
    names << path.section(QLatin1Char('/'), -1);
    EXPECT_EQ(readFile(m_downloads + "/" + names.back()), readFile(cardFile(path)));
  }
  names.sort();
  EXPECT_EQ(downloaded(), names);
}

TEST_F(UnattendedRun, aRangeWithoutFilesFetchesNothingAndSucceeds) {
  startSim();
  writeSettings(m_sim->baseAddress(), "card-pw");
  const ProgramRun run =
      runProgram({"--download", "--from", "2016-01-01", "--settings", m_settings});
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QStringList out = lines(run.out);
  ASSERT_EQ(out.size(), 1) << run.out.toStdString();
  EXPECT_TRUE(out[0].startsWith("0 fetched, 0 failed")) << out[0].toStdString();
  EXPECT_FALSE(QFileInfo::exists(m_downloads));
}

TEST_F(UnattendedRun, aFileGoneFromTheCardFailsAloneWithExitStatusOne) {
  const QStringList day = cardFiles(kGenerated, false, "2015-04-16", {2});
  ASSERT_GE(day.size(), 3);
  const QString gone = day[1];
  startSim({"--status", gone + "=404"});
  writeSettings(m_sim->baseAddress(), "card-pw");

  const ProgramRun run = runProgram({"--download", "--from", "2015-04-16", "--to", "2015-04-16",
                                     "--cameras", "2", "--settings", m_settings});
  EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
  const QStringList out = lines(run.out);
  ASSERT_EQ(out.size(), day.size() + 1) << run.out.toStdString();
  EXPECT_TRUE(out[1].startsWith("failed " + gone + ": ") && out[1].contains("404"))
      << out[1].toStdString();
  for (const QString& path : day) {
    const QString target = m_downloads + "/" + path.section(QLatin1Char('/'), -1);
    if (path == gone) {
      EXPECT_FALSE(QFileInfo::exists(target));
    } else {
      EXPECT_EQ(readFile(target), readFile(cardFile(path))) << path.toStdString();
    }
  }
  EXPECT_EQ(downloaded().size(), day.size() - 1);
  EXPECT_TRUE(out.back().startsWith(QStringLiteral("%1 fetched, 1 failed").arg(day.size() - 1)));
}

// A connection cut in the middle of a file: the run goes on from where it stopped and succeeds.
TEST_F(UnattendedRun, aCutConnectionIsResumedAndTheFileArrivesWhole) {
  const QStringList day = cardFiles(kGenerated, false, "2015-04-16", {2});
  ASSERT_GE(day.size(), 2);
  startSim({"--size", "300000", "--cut-after", "100000", "--fault-once", "--fault-path", day[1]});
  writeSettings(m_sim->baseAddress(), "card-pw");
  const ProgramRun run = runProgram({"--download", "--from", "2015-04-16", "--to", "2015-04-16",
                                     "--cameras", "2", "--settings", m_settings});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  for (const QString& path : day) {
    const QByteArray got = readFile(m_downloads + "/" + path.section(QLatin1Char('/'), -1));
    EXPECT_EQ(got.size(), 300000) << path.toStdString();
    EXPECT_TRUE(got == readFile(cardFile(path))) << path.toStdString();
  }
  EXPECT_EQ(downloaded().size(), day.size()) << "no temp file is left";
  EXPECT_TRUE(m_sim->accessLog().contains(day[1].toUtf8() + " 206 (Range: bytes=100000-)"));
  // The digest covers the bytes of both tries, as the file holds them.
  expectLedgerProves(day);
}

// A server that cannot resume sends the whole file again: what the first try wrote is dropped,
// from the file and from its digest.
TEST_F(UnattendedRun, aFileSentWholeAgainAfterACutIsRecordedWithTheDigestOfWhatItHolds) {
  const QStringList day = cardFiles(kGenerated, false, "2015-04-16", {2});
  ASSERT_GE(day.size(), 2);
  startSim({"--size", "3000000", "--cut-after", "1500000", "--fault-once", "--no-ranges",
            "--fault-path", day[1]});
  writeSettings(m_sim->baseAddress(), "card-pw");
  const ProgramRun run = runProgram({"--download", "--from", "2015-04-16", "--to", "2015-04-16",
                                     "--cameras", "2", "--settings", m_settings});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(readFile(m_downloads + "/" + day[1].section(QLatin1Char('/'), -1)),
            readFile(cardFile(day[1])));
  expectLedgerProves(day);
}

// A timer that stops the run, or Ctrl+C: the files done so far are told and kept, the file in
// hand leaves no temp file, and the exit status says how the run ended.
TEST_F(UnattendedRun, aStopSignalEndsTheRunCleanly) {
  const QStringList day = cardFiles(kGenerated, false, "2015-04-16", {2});
  ASSERT_GE(day.size(), 3);
  QProcess program;
  QByteArray out;
  ASSERT_NO_FATAL_FAILURE(startWithSecondFileUnderWay(program, day, out));
  program.terminate();
  ASSERT_TRUE(program.waitForFinished(30'000));
  out += program.readAllStandardOutput();
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 128 + SIGTERM);
  const QStringList told = lines(QString::fromUtf8(out));
  ASSERT_EQ(told.size(), 2) << out.toStdString();
  EXPECT_EQ(told[0], "fetched " + day[0]);
  EXPECT_TRUE(
      told[1].startsWith(QStringLiteral("stopped by signal %1: 1 fetched, 0 failed, of %2 files")
                             .arg(SIGTERM)
                             .arg(day.size())))
      << told[1].toStdString();
  EXPECT_EQ(downloaded(), QStringList{day[0].section(QLatin1Char('/'), -1)});
}

TEST_F(UnattendedRun, listPrintsTheSelectedEntriesAndFetchesNothing) {
  startSim();
  writeSettings(m_sim->baseAddress(), "card-pw");
  const ProgramRun run = runProgram({"--list", "--snapshots", "--cameras", "0,2", "--from",
                                     "2015-04-15", "--settings", m_settings});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QStringList expected = cardFiles(kGenerated, true, "2015-04-15", {0, 2}) +
                               cardFiles(kGenerated, true, "2015-04-16", {0, 2});
  QStringList sorted = lines(run.out);
  sorted.sort();
  QStringList expectedSorted = expected;
  expectedSorted.sort();
  EXPECT_EQ(sorted, expectedSorted);
  EXPECT_FALSE(QFileInfo::exists(m_downloads));
}

// A listing that fails: nothing is fetched, the reason is told, and the password never shows.
TEST_F(UnattendedRun, aWrongPasswordStopsWithExitStatusTwoAndNeverShowsIt) {
  startSim();
  writeSettings(m_sim->baseAddress(), kSecret);
  const ProgramRun run = runProgram({"--download", "--settings", m_settings});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_TRUE(run.err.contains("401")) << run.err.toStdString();
  EXPECT_TRUE(run.err.contains("user name and password")) << run.err.toStdString();
  EXPECT_FALSE(run.out.contains(kSecret));
  EXPECT_FALSE(run.err.contains(kSecret));
  EXPECT_FALSE(QFileInfo::exists(m_downloads));
}

struct CutListingCase {
  const char* name;
  QStringList simArgs;
  QStringList mode;
};

class UnattendedRunCutListing : public UnattendedRun,
                                public testing::WithParamInterface<CutListingCase> {};

// A listing that breaks off is no shorter listing: the run stops before any file is asked for.
TEST_P(UnattendedRunCutListing, stopsWithExitStatusTwoAndFetchesNothing) {
  startSim(QStringList{"--cut-after", "2000", "--fault-path", "/goform/storage"} +
           GetParam().simArgs);
  writeSettings(m_sim->baseAddress(), "card-pw");
  const ProgramRun run = runProgram(GetParam().mode + QStringList{"--settings", m_settings});
  EXPECT_EQ(run.exitCode, 2) << run.err.toStdString();
  EXPECT_TRUE(run.err.contains("could not be listed")) << run.err.toStdString();
  EXPECT_TRUE(run.err.contains("the page was cut off")) << run.err.toStdString();
  EXPECT_EQ(run.out, QString());
  EXPECT_FALSE(QFileInfo::exists(m_downloads));
  EXPECT_EQ(m_sim->requestCount("/goform/storage?cmd=get&file.count"), 1);
  EXPECT_FALSE(m_sim->accessLog().contains(" /mnt/")) << m_sim->accessLog().toStdString();
}

const CutListingCase cutListingCases[] = {
    {"ChunkedList", {"--chunked"}, {"--list"}},
    {"ChunkedDownload", {"--chunked"}, {"--download", "--from", "2015-04-14"}},
    {"ShortOfItsLengthList", {}, {"--list"}},
    {"ShortOfItsLengthDownload", {}, {"--download", "--from", "2015-04-14"}},
};
SDCB_NAMED_CASES(UnattendedRunCutListing, cutListingCases);

TEST_F(UnattendedRun, anUnreachableServerStopsWithExitStatusTwo) {
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const quint16 port = closed.serverPort();
  closed.close();
  writeSettings(QStringLiteral("127.0.0.1:%1").arg(port), kSecret);
  const ProgramRun run = runProgram({"--list", "--settings", m_settings});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_TRUE(run.err.contains("could not be listed")) << run.err.toStdString();
  EXPECT_FALSE(run.err.contains(kSecret));
  EXPECT_EQ(run.out, QString());
}

struct RefusalCase {
  const char* name;
  // "SETTINGS" stands for the test's settings file, "SECRET_DIR" for a folder named kSecret in
  // the test's folder, and "SECRET" for kSecret.
  QStringList args;
  const char* told; // a part of the message on standard error
  const char* server = "127.0.0.1:9";
};

class UnattendedRunRefusal : public UnattendedRun,
                             public testing::WithParamInterface<RefusalCase> {};

// A mistyped command line or settings file may hold the password in any place: whatever the
// refusal, the password is not in the output.
TEST_P(UnattendedRunRefusal, exitsWithStatusTwoAndSaysWhy) {
  QString server = QString::fromUtf8(GetParam().server);
  server.replace(QStringLiteral("SECRET"), kSecret);
  writeSettings(server, kSecret);
  ASSERT_TRUE(QDir(m_dir.path()).mkdir(kSecret));
  QStringList args = GetParam().args;
  args.replaceInStrings(QStringLiteral("SETTINGS"), m_settings);
  args.replaceInStrings(QStringLiteral("SECRET_DIR"), m_dir.filePath(kSecret));
  args.replaceInStrings(QStringLiteral("SECRET"), kSecret);
  const ProgramRun run = runProgram(args);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_TRUE(run.err.contains(QString::fromUtf8(GetParam().told))) << run.err.toStdString();
  EXPECT_EQ(run.out, QString());
  EXPECT_FALSE(run.err.contains(kSecret));
}

const RefusalCase refusalCases[] = {
    {"UnknownOption",
     {"--download", "--bogus", "--settings", "SETTINGS"},
     "unknown option: --bogus"},
    {"NoMode", {"--from", "today"}, "--download, --list, --verify or --help"},
    // A folder the program never downloaded into has nothing to prove: no ledger is made.
    {"VerifyWithoutALedger", {"--verify", "--settings", "SETTINGS"}, "no download ledger in"},
    {"BadDate", {"--list", "--from", "2015-02-30", "--settings", "SETTINGS"}, "invalid DATE"},
    {"MissingSettingsFile", {"--list", "--settings", "SETTINGS.missing"}, "no settings file"},
    {"SettingsFolderInsteadOfFile", {"--list", "--settings", "/"}, "cannot read the settings"},
    {"StrayAddressWithALogin",
     {"--list", "http://admin:SECRET@cam", "--settings", "SETTINGS"},
     "unexpected argument (argument 2)"},
    {"PasswordOption",
     {"--download", "--password=SECRET", "--settings", "SETTINGS"},
     "unknown option: --password"},
    {"OptionNameHoldingALogin", {"--list", "--admin:SECRET@cam"}, "unknown option (argument 2)"},
    {"PasswordAsDate", {"--list", "--from", "SECRET"}, "invalid DATE for --from"},
    {"PasswordAsCameras", {"--list", "--cameras=SECRET"}, "invalid camera list"},
    {"AddressWithALoginAsSettingsFile",
     {"--list", "--settings", "http://admin:SECRET@cam"},
     "no settings file at the path given with --settings"},
    {"UnreadableSettingsFileNamedLikeAPassword",
     {"--list", "--settings", "SECRET_DIR"},
     "cannot read the settings file given with --settings: Is a directory"},
    {"LoginInTheServerAddress",
     {"--list", "--settings", "SETTINGS"},
     "could not be listed",
     "http://admin:SECRET@127.0.0.1:9"},
};
SDCB_NAMED_CASES(UnattendedRunRefusal, refusalCases);

// "P/x@Q" typed as the address would send the login to Q: nothing goes to either server.
TEST_F(UnattendedRun, anAddressWithAnAtSendsNothingToAnyHost) {
  RecordingServer meant("HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\nhead\r\nx");
  RecordingServer other("HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\nhead\r\nx");
  const QString q = QString::number(other.port());
  writeSettings("127.0.0.1:" + QString::number(meant.port()) + "/x@127.0.0.1:" + q, kSecret);
  QProcess program;
  program.start(qEnvironmentVariable("SDCB_APP", SDCB_APP_BUILT),
                {"--list", "--settings", m_settings});
  // The servers answer on this thread's event loop, so the wait must keep it turning.
  ASSERT_TRUE(waitFor([&] { return program.state() == QProcess::NotRunning; }));
  const QString err = QString::fromUtf8(program.readAllStandardError());
  EXPECT_EQ(program.exitCode(), 2);
  EXPECT_TRUE(err.contains("\"@\"")) << err.toStdString();
  EXPECT_FALSE(err.contains(kSecret));
  EXPECT_FALSE(err.contains(":" + q)) << err.toStdString();
  EXPECT_TRUE(meant.requests().isEmpty());
  EXPECT_TRUE(other.requests().isEmpty());
}

// Paths from the command line are bytes: a folder or file whose name is not UTF-8 (an old
// Latin-1 "Vidéos", say) is used as it is, not as some other name.
TEST_F(UnattendedRun, pathsThatAreNotUtf8AreUsedByteForByte) {
  startSim();
  const std::filesystem::path base(QFile::encodeName(m_dir.path()).toStdString());
  const std::filesystem::path settings = base / "r\xe9glages.ini";
  const std::filesystem::path folder = base / "Vid\xe9os\xff";
  ASSERT_TRUE(writeFile(settings, QStringLiteral("[IP_Cam]\r\nURL=%1\r\nUserName=owner\r\n"
                                                 "Password=card-pw\r\nDirectory=%2\r\n")
                                      .arg(m_sim->baseAddress(), m_downloads)
                                      .toStdString()));
  const QStringList day = cardFiles(kGenerated, false, "2015-04-16", {2});
  ASSERT_FALSE(day.isEmpty());

  const ProgramRun run =
      runProgramWithBytes({"--download", "--from", "2015-04-16", "--to", "2015-04-16", "--cameras",
                           "2", "--settings", settings.string(), "--into", folder.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString() << run.out.toStdString();
  std::set<std::string> names;
  for (const QString& path : day) {
    const std::string name = path.section(QLatin1Char('/'), -1).toStdString();
    names.insert(name);
    EXPECT_EQ(readFile(folder / name), readFile(cardFile(path)).toStdString())
        << path.toStdString();
  }
  // The ledger too lies in the folder itself.
  names.insert(".sdcardbrowser-ledger.sqlite");
  EXPECT_EQ(entriesOf(folder), names);
  // No other folder was made for the files, under a name Qt would have given it.
  EXPECT_EQ(entriesOf(base), (std::set<std::string>{"r\xe9glages.ini", "Vid\xe9os\xff"}));
  const QStringList out = lines(run.out);
  ASSERT_EQ(out.size(), day.size() + 1) << run.out.toStdString();
  EXPECT_TRUE(out.back().startsWith(QStringLiteral("%1 fetched, 0 failed").arg(day.size())));
}

// A folder that cannot be made fails every file, told without the folder's name, and nothing is
// made anywhere else.
TEST_F(UnattendedRun, aFolderThatCannotBeMadeFailsEveryFile) {
  startSim();
  writeSettings(m_sim->baseAddress(), "card-pw");
  const std::filesystem::path base(QFile::encodeName(m_dir.path()).toStdString());
  const QStringList day = cardFiles(kGenerated, false, "2015-04-16", {2});
  ASSERT_FALSE(day.isEmpty());
  for (const char* below : {"dl", "dl\xff"}) {
    const std::filesystem::path folder = base / "settings.ini" / below;
    const ProgramRun run = runProgramWithBytes(
        {"--download", "--from", "2015-04-16", "--to", "2015-04-16", "--cameras", "2", "--settings",
         QFile::encodeName(m_settings).toStdString(), "--into", folder.string()});
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    const QStringList out = lines(run.out);
    ASSERT_EQ(out.size(), day.size() + 1) << run.out.toStdString();
    for (qsizetype i = 0; i < day.size(); ++i)
      EXPECT_EQ(out[i],
                "failed " + day[i] + ": cannot create the download folder: Not a directory");
    EXPECT_EQ(entriesOf(base), (std::set<std::string>{"settings.ini"}));
  }
}

TEST(UnattendedRunHelp, printsTheUsageAndExitsWithStatusZero) {
  const ProgramRun run = runProgram({"--help"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.out.contains("--download")) << run.out.toStdString();
  EXPECT_TRUE(run.out.contains("Exit status"));
}

} // namespace

// The box's own certificate on the command line: without a trusted key nothing is sent and the
// server's key is printed to compare; with it (and two connections, a rate cap) every file
// arrives whole, in list order.
TEST_F(UnattendedRun, anHttpsServerIsUsedOnlyWithTheKeyTrustedForIt) {
  const TlsCertificate certificate = makeSelfSignedCertificate(m_dir.filePath("tls"), "box");
  ASSERT_TRUE(certificate.ok()) << certificate.error.toStdString();
  startSim(certificate.simArgs());
  writeSettings("https://" + m_sim->baseAddress(), "card-pw");
  const QStringList day{"--from",    "2015-04-16", "--to",       "2015-04-16",
                        "--cameras", "2",          "--settings", m_settings};

  const ProgramRun refused = runProgram(QStringList{"--download"} + day);
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_TRUE(refused.err.contains("not trusted")) << refused.err.toStdString();
  EXPECT_TRUE(refused.err.contains(QString::fromLatin1(certificate.pin)))
      << refused.err.toStdString();
  EXPECT_EQ(m_sim->requestCount("/goform/storage?cmd=get&file.count"), 0);
  EXPECT_TRUE(downloaded().isEmpty());

  const ProgramRun run =
      runProgram(QStringList{"--download", "--trust-key", QString::fromLatin1(certificate.pin),
                             "--connections", "2", "--limit-rate", "50M"} +
                 day);
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QStringList expected = cardFiles(kGenerated, false, "2015-04-16", {2});
  ASSERT_GE(expected.size(), 3);
  QStringList expectedLines;
  for (const QString& path : expected) {
    expectedLines << "fetched " + path;
    EXPECT_EQ(readFile(m_downloads + "/" + path.section('/', -1)), readFile(cardFile(path)))
        << path.toStdString();
  }
  EXPECT_EQ(lines(run.out).mid(0, expected.size()), expectedLines);

  QTemporaryDir other;
  const TlsCertificate another = makeSelfSignedCertificate(other.filePath("tls"), "other");
  ASSERT_TRUE(another.ok());
  const ProgramRun changed =
      runProgram(QStringList{"--list", "--trust-key", QString::fromLatin1(another.pin)} + day);
  EXPECT_EQ(changed.exitCode, 2);
  EXPECT_TRUE(changed.err.contains("changed")) << changed.err.toStdString();
}

// ---- The folder's ledger on the command line: --new, --verify, --manifest, one run per folder.

namespace {

std::string entryOf(const QString& path) {
  return path.toStdString();
}

std::optional<sdcb::FileRow> ledgerRow(const QString& folder, const QString& origin,
                                       const QString& entry) {
  sdcb::LedgerOpen opened = sdcb::Ledger::open(folder.toStdString());
  if (!opened.ledger) return std::nullopt;
  return opened.ledger->find(origin.toStdString(), entryOf(entry));
}

} // namespace

// The morning run was missed for a day: --new fetches what the folder lacks of every day, once,
// and a run after it finds nothing new.
TEST_F(UnattendedRun, newCatchesUpAfterAMissedDay) {
  startSim();
  writeSettings(m_sim->baseAddress(), "card-pw");
  const QStringList first = cardFiles(kGenerated, false, "2015-04-14", {1});
  const QStringList missed = cardFiles(kGenerated, false, "2015-04-15", {1});
  const QStringList today = cardFiles(kGenerated, false, "2015-04-16", {1});
  ASSERT_FALSE(first.isEmpty() || missed.isEmpty() || today.isEmpty());
  ASSERT_EQ(runProgram({"--download", "--from", "2015-04-14", "--to", "2015-04-14", "--cameras",
                        "1", "--settings", m_settings})
                .exitCode,
            0);

  const ProgramRun catchUp =
      runProgram({"--download", "--new", "--cameras", "1", "--settings", m_settings});
  ASSERT_EQ(catchUp.exitCode, 0) << catchUp.err.toStdString();
  QStringList expected;
  for (const QString& path : missed + today)
    expected << "fetched " + path;
  const QStringList out = lines(catchUp.out);
  ASSERT_EQ(out.size(), expected.size() + 1) << catchUp.out.toStdString();
  EXPECT_EQ(out.mid(0, expected.size()), expected);
  const QByteArray log = m_sim->accessLog();
  for (const QString& path : first + missed + today)
    EXPECT_EQ(log.count(" GET " + path.toUtf8() + " "), 1) << path.toStdString();
  EXPECT_EQ(downloaded().size(), first.size() + missed.size() + today.size());

  const ProgramRun again =
      runProgram({"--download", "--new", "--cameras", "1", "--settings", m_settings});
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_EQ(lines(again.out), QStringList{"0 fetched, 0 failed, of 0 files: nothing new"});
}

// --verify proves the folder: after a download every file is as recorded; a file changed with its
// length kept, and a file removed, are each told, and the run fails.
TEST_F(UnattendedRun, verifyFindsAChangedAndAMissingFile) {
  startSim();
  writeSettings(m_sim->baseAddress(), "card-pw");
  const QStringList day = cardFiles(kGenerated, false, "2015-04-16", {2});
  ASSERT_GE(day.size(), 3);
  ASSERT_EQ(runProgram({"--download", "--from", "2015-04-16", "--to", "2015-04-16", "--cameras",
                        "2", "--settings", m_settings})
                .exitCode,
            0);
  const ProgramRun clean = runProgram({"--verify", "--settings", m_settings});
  EXPECT_EQ(clean.exitCode, 0) << clean.err.toStdString();
  EXPECT_EQ(
      lines(clean.out),
      QStringList{
          QStringLiteral("%1 files checked, 0 problems in %2").arg(day.size()).arg(m_downloads)});

  const QString changed = day[0].section(QLatin1Char('/'), -1);
  const QString missing = day[1].section(QLatin1Char('/'), -1);
  QByteArray bytes = readFile(m_downloads + "/" + changed);
  bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 1);
  ASSERT_TRUE(writeFile(m_downloads + "/" + changed, bytes));
  ASSERT_TRUE(QFile::remove(m_downloads + "/" + missing));
  const ProgramRun found = runProgram({"--verify", "--into", m_downloads});
  EXPECT_EQ(found.exitCode, 1) << found.err.toStdString();
  const QStringList told = lines(found.out);
  EXPECT_EQ(told.size(), 3) << found.out.toStdString();
  EXPECT_TRUE(told.contains(
      QStringLiteral("changed %1 (%2): its SHA-256 is not the one recorded").arg(changed, day[0])))
      << found.out.toStdString();
  EXPECT_TRUE(told.contains(QStringLiteral("missing %1 (%2)").arg(missing, day[1])))
      << found.out.toStdString();
  EXPECT_EQ(told.value(2),
            QStringLiteral("%1 files checked, 2 problems in %2").arg(day.size()).arg(m_downloads));
}

// An incident's window in one command: the files of the chosen minutes, and a manifest whose
// hashes and lengths are those of the files written.
TEST_F(UnattendedRun, theManifestOfAnIncidentsWindowHoldsTheFilesHashes) {
  startSim();
  writeSettings(m_sim->baseAddress(), "card-pw");
  const QString manifest = m_downloads + "/manifest.csv";
  const ProgramRun run =
      runProgram({"--download", "--from", "2015-04-16T06:00", "--to", "2015-04-16T14:59",
                  "--cameras", "0,1,2,3", "--manifest", manifest, "--settings", m_settings});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  QStringList rows = QString::fromUtf8(readFile(manifest)).split("\r\n");
  ASSERT_EQ(rows.takeLast(), "") << "every line ends in CR LF";
  ASSERT_GE(rows.size(), 2);
  EXPECT_EQ(rows[0], "entry,camera,date,time,local_file,bytes,sha256,state");
  QStringList files;
  for (const QString& row : rows.mid(1)) {
    const QStringList fields = row.split(',');
    ASSERT_EQ(fields.size(), 8) << row.toStdString();
    EXPECT_EQ(fields[2], "2015-04-16");
    EXPECT_GE(fields[3], "06:00:00");
    EXPECT_LE(fields[3], "14:59:59");
    EXPECT_EQ(fields[7], "fetched");
    const QString path = m_downloads + "/" + fields[4];
    EXPECT_EQ(readFile(path), readFile(cardFile(fields[0]))) << row.toStdString();
    EXPECT_EQ(fields[5].toLongLong(), QFileInfo(path).size());
    EXPECT_EQ(fields[6].toStdString(), sdcb::sha256OfFile(path.toStdString()).value_or(""));
    files << fields[4];
  }
  files << "manifest.csv";
  files.sort();
  EXPECT_EQ(downloaded(), files);
}

// A second run into a folder where a copy runs says so and fetches nothing.
TEST_F(UnattendedRun, aSecondRunIntoAFolderInUseFetchesNothing) {
  startSim();
  writeSettings(m_sim->baseAddress(), "card-pw");
  ASSERT_TRUE(QDir().mkpath(m_downloads));
  QLockFile running(m_downloads + "/.sdcardbrowser-ledger.lock");
  ASSERT_TRUE(running.tryLock(0));
  const ProgramRun run = runProgram(
      {"--download", "--from", "2015-04-16", "--to", "2015-04-16", "--settings", m_settings});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_TRUE(run.err.contains("another download into this folder is running; nothing was fetched"))
      << run.err.toStdString();
  EXPECT_TRUE(downloaded().isEmpty());
  EXPECT_FALSE(m_sim->accessLog().contains(" GET /mnt/"));
}

// A kill at any moment: the file under way leaves no row and nothing under its name.
TEST_F(UnattendedRun, aKillMidDownloadLeavesNoRowAndNoFileUnderItsName) {
  const QStringList day = cardFiles(kGenerated, false, "2015-04-16", {2});
  ASSERT_GE(day.size(), 3);
  QProcess program;
  QByteArray out;
  ASSERT_NO_FATAL_FAILURE(startWithSecondFileUnderWay(program, day, out));
  program.kill();
  ASSERT_TRUE(program.waitForFinished(30'000));
  const QString origin = m_sim->origin();
  EXPECT_TRUE(ledgerRow(m_downloads, origin, day[0]));
  EXPECT_FALSE(ledgerRow(m_downloads, origin, day[1]));
  EXPECT_FALSE(QFile::exists(m_downloads + "/" + day[1].section(QLatin1Char('/'), -1)));
}
