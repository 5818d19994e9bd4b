// videoserver-sim as curl sees it: HTTPS with a self-signed certificate, chunked bodies, bodies
// cut short and connections closed without an answer, told apart by curl's exit codes as a
// libcurl client sees the same faults.
#include "support/files.h"
#include "support/named_cases.h"
#include "support/sim_process.h"
#include "support/tls_certificate.h"
#include "support/wait.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// curl's exit codes for the faults.
constexpr int kOk = 0;
constexpr int kEmptyReply = 52;
constexpr int kPartialFile = 18;
constexpr int kUntrustedCertificate = 60;
constexpr int kPinMismatch = 90;

constexpr int kFileSize = 5000;

struct CurlResult {
  int exitCode = -1;
  QByteArray headers; // lower case, after a line feed
  QByteArray body;
};

CurlResult runCurl(const QString& url, const QStringList& extraArgs, const QString& workDir) {
  const QString headers = QDir(workDir).filePath("headers");
  const QString body = QDir(workDir).filePath("body");
  QFile::remove(headers);
  QFile::remove(body);
  QProcess curl;
  curl.start("curl",
             QStringList{"--silent", "--show-error", "--noproxy", "*", "--max-time", "30", "--user",
                         "admin:admin", "--dump-header", headers, "--output", body}
                 << extraArgs << url);
  CurlResult result;
  if (!curl.waitForFinished(60'000) || curl.exitStatus() != QProcess::NormalExit) return result;
  result.exitCode = curl.exitCode();
  result.headers = "\n" + readFile(headers, {}).toLower(); // every line after a line feed
  result.body = readFile(body, {});
  return result;
}

QString firstRecording(const QString& cardDir) {
  QStringList files;
  QDirIterator it(cardDir, {"*.avi"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext())
    files << "/mnt/" + QDir(cardDir).relativeFilePath(it.next());
  files.sort();
  return files.value(0);
}

// Certificates made once for the whole program: the simulator's, and another whose pin is wrong.
struct Certificates {
  QTemporaryDir dir;
  TlsCertificate server = makeSelfSignedCertificate(dir.filePath("server"), "videoserver-sim");
  TlsCertificate other = makeSelfSignedCertificate(dir.filePath("other"), "someone else");
};

Certificates& certificates() {
  static Certificates made;
  return made;
}

enum class Body { Whole, First1000, From1000, Nothing };

struct TransportCase {
  const char* name;
  QStringList simArgs;
  bool tls;
  // curl's switches; "{pin}", "{otherPin}" and "{cert}" stand for the certificates' parts.
  QStringList curlArgs;
  int exitCode;
  Body body;
  QByteArrayList headersPresent; // lower case, each a whole header line's start
  QByteArrayList headersAbsent;
};

class SimTransport : public testing::TestWithParam<TransportCase> {};

TEST_P(SimTransport, givesCurlTheAnswerAndTheExitCodeOfItsFault) {
  const TransportCase& c = GetParam();
  Certificates& certs = certificates();
  ASSERT_TRUE(certs.server.ok()) << certs.server.error.toStdString();
  ASSERT_TRUE(certs.other.ok()) << certs.other.error.toStdString();
  QStringList simArgs = QStringList{"--size", QString::number(kFileSize)} << c.simArgs;
  if (c.tls) simArgs << certs.server.simArgs();
  SimProcess sim(simArgs, 4);
  ASSERT_TRUE(sim.start()) << sim.errorText().toStdString();
  const QString file = firstRecording(sim.cardDir());
  const QByteArray whole = readFile(sim.cardDir() + file.mid(4));
  ASSERT_EQ(whole.size(), kFileSize);
  EXPECT_EQ(sim.origin().startsWith("https://"), c.tls);

  QStringList curlArgs;
  for (QString arg : c.curlArgs)
    curlArgs << arg.replace("{pin}", certs.server.pin)
                    .replace("{otherPin}", certs.other.pin)
                    .replace("{cert}", certs.server.certFile);
  QTemporaryDir work;
  const CurlResult got = runCurl(sim.origin() + file, curlArgs, work.path());
  EXPECT_EQ(got.exitCode, c.exitCode);
  const QByteArray expected = c.body == Body::Whole       ? whole
                              : c.body == Body::First1000 ? whole.left(1000)
                              : c.body == Body::From1000  ? whole.mid(1000)
                                                          : QByteArray();
  EXPECT_EQ(got.body, expected);
  for (const QByteArray& header : c.headersPresent)
    EXPECT_TRUE(got.headers.contains("\n" + header)) << header.toStdString() << " in\n"
                                                     << got.headers.toStdString();
  for (const QByteArray& header : c.headersAbsent)
    EXPECT_FALSE(got.headers.contains("\n" + header)) << header.toStdString() << " in\n"
                                                      << got.headers.toStdString();
  EXPECT_TRUE(sim.stop()) << "the simulator ends cleanly after the fault";
}

const QByteArray kChunked = "transfer-encoding: chunked";
const QByteArray kLength = "content-length:";
const QByteArray kWholeLength = "content-length: 5000";

const TransportCase kCases[] = {
    {"ChunkedWhole", {"--chunked"}, false, {}, kOk, Body::Whole, {kChunked}, {kLength}},
    // Without the last chunk the body is known to be short.
    {"ChunkedCut",
     {"--chunked", "--cut-after", "1000"},
     false,
     {},
     kPartialFile,
     Body::First1000,
     {kChunked},
     {kLength}},
    {"ChunkedRange",
     {"--chunked"},
     false,
     {"--range", "1000-"},
     kOk,
     Body::From1000,
     {"http/1.1 206", "content-range: bytes 1000-4999/5000", kChunked},
     {kLength}},
    {"ShortOfItsContentLength",
     {"--cut-after", "1000"},
     false,
     {},
     kPartialFile,
     Body::First1000,
     {kWholeLength},
     {kChunked}},
    {"ClosedWithoutAnswer", {"--drop", "/mnt/*"}, false, {}, kEmptyReply, Body::Nothing, {}, {}},
    {"HttpsUntrusted", {}, true, {}, kUntrustedCertificate, Body::Nothing, {}, {}},
    {"HttpsTrustedCertificate", {}, true, {"--cacert", "{cert}"}, kOk, Body::Whole, {}, {}},
    {"HttpsPinnedKey",
     {},
     true,
     {"--insecure", "--pinnedpubkey", "{pin}"},
     kOk,
     Body::Whole,
     {kWholeLength},
     {}},
    {"HttpsWrongPin",
     {},
     true,
     {"--insecure", "--pinnedpubkey", "{otherPin}"},
     kPinMismatch,
     Body::Nothing,
     {},
     {}},
    {"HttpsChunkedCut",
     {"--chunked", "--cut-after", "1000"},
     true,
     {"--pinnedpubkey", "{pin}", "--insecure"},
     kPartialFile,
     Body::First1000,
     {kChunked},
     {}},
};
SDCB_NAMED_CASES(SimTransport, kCases);

// A client that must not repeat a request (the restart command) is checked by counting it in
// the access log: once, whether it was answered, dropped or held (counted when curl gives up).
TEST(SimAccessLog, countsEveryRequestOnceWhateverBecameOfIt) {
  const QByteArray restart = "/goform/maintenance?cmd=set&restart=yes";
  const QByteArray info = "/goform/systeminfo?cmd=get";
  const QByteArray storage = "/goform/storage?cmd=get&file.count";
  SimProcess sim(
      {"--drop", "/goform/maintenance*", "--no-answer", "/goform/systeminfo*", "--cut-after", "10"},
      4);
  ASSERT_TRUE(sim.start()) << sim.errorText().toStdString();
  const QString file = firstRecording(sim.cardDir());
  QTemporaryDir work;
  const struct {
    QByteArray target;
    QStringList curlArgs;
    int exitCode;
    int times;
  } requests[] = {
      {restart, {}, kEmptyReply, 1},
      {info, {"--max-time", "1"}, 28, 1}, // held until curl gives up
      {storage, {}, kOk, 2},
      {file.toUtf8(), {}, kPartialFile, 2}, // a fault line of its own besides its status
  };
  for (const auto& r : requests) {
    for (int i = 0; i < r.times; ++i) {
      SCOPED_TRACE(r.target.toStdString());
      EXPECT_EQ(
          runCurl(sim.origin() + QString::fromUtf8(r.target), r.curlArgs, work.path()).exitCode,
          r.exitCode);
    }
  }
  // The status line of an answered request may follow its answer.
  EXPECT_TRUE(waitFor([&] {
    for (const auto& r : requests)
      if (sim.requestCount(r.target) != r.times) return false;
    return true;
  })) << sim.accessLog().toStdString();
  EXPECT_EQ(sim.requestCount("/goform/maintenance"), 0) << "the target is matched whole";
  EXPECT_FALSE(sim.accessLog().contains("restart requested")) << "a dropped restart is not done";
}

} // namespace
