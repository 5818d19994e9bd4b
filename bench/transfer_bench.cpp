// The downloader against curl on loopback: the same files from the same simulator, first with
// curl (one process, the files one after another on kept-alive connections), then through
// WebCopy with its dialog (offscreen). Prints both wall times and their ratio, the peak memory,
// and the longest gap between two turns of the event loop while WebCopy runs. With --big, one
// more file of 2 GB shows that memory stays flat however large the file.
//
// The many-small-files case (--small N, default 1000 recordings of a few KB from a generated
// card) shows the cost per file: milliseconds and files per second for curl in one process,
// for WebCopy, and for curl started once per file (fresh connections, process start included),
// plus the processor time WebCopy's event-loop thread spends per file.
//
//   transfer_bench [--files N] [--size BYTES] [--rounds R] [--small N] [--spawned N] [--big]
//                  [--big-size BYTES] [--out DIR] [--no-ledger] [--sim-rate BYTES]
//
// The last lines, "summary: <key> <value>", repeat the medians for scripts (bench/run_all.sh).
//
// --files 0 or --small 0 skips that case; --spawned is the number of files fetched with one curl
// process each (default 200). --out names the folder the files are written into (default: a
// temporary folder); a folder in memory (/dev/shm) keeps the disk's write-back out of the
// comparison.
// --no-ledger: the copy keeps no ledger and hashes nothing (as a copy of other files does).
// --sim-rate: the simulator sends each large file at most this fast, as a box on a network would.
#include "platform/web_copy.h"
#include "support/sim_process.h"

#include "net/http_engine.h"
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace sdcb;

namespace {

struct Options {
  int files = 20;
  qint64 size = 50'000'000;
  int rounds = 3;
  int small = 1000;
  int spawned = 200;
  bool big = false;
  qint64 bigSize = 2'000'000'000;
  QString out;
  QString simRate; // bytes per second of each file the simulator sends; empty: unthrottled
};

// Off (--no-ledger): the copy keeps no ledger and hashes nothing, to see what those cost.
bool withLedger = true;

Options parse(const QStringList& args) {
  Options o;
  for (int i = 1; i < args.size(); ++i) {
    const QString next = i + 1 < args.size() ? args[i + 1] : QString();
    if (args[i] == "--files")
      o.files = next.toInt(), ++i;
    else if (args[i] == "--size")
      o.size = next.toLongLong(), ++i;
    else if (args[i] == "--rounds")
      o.rounds = std::max(1, next.toInt()), ++i;
    else if (args[i] == "--small")
      o.small = std::max(0, next.toInt()), ++i;
    else if (args[i] == "--spawned")
      o.spawned = std::max(0, next.toInt()), ++i;
    else if (args[i] == "--big")
      o.big = true;
    else if (args[i] == "--big-size")
      o.bigSize = next.toLongLong(), ++i;
    else if (args[i] == "--out")
      o.out = next, ++i;
    else if (args[i] == "--no-ledger")
      withLedger = false;
    else if (args[i] == "--sim-rate")
      o.simRate = next, ++i;
  }
  return o;
}

// A field of /proc/self/status in kB ("VmHWM", "VmRSS").
long statusKb(const QByteArray& field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  const QByteArray prefix = field + ':';
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(prefix))
      return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
  return -1;
}

// Peak resident memory of this process so far, in kB.
long peakKb() {
  return statusKb("VmHWM");
}

// Starts the peak anew from the present resident size (Linux: "5" to clear_refs).
bool resetPeak() {
  QFile refs(QStringLiteral("/proc/self/clear_refs"));
  return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// The figures scripts read: one "summary: key value" line each, printed at the end.
QStringList& summary() {
  static QStringList lines;
  return lines;
}
void addSummary(const char* key, double value) {
  summary() << QStringLiteral("summary: %1 %2").arg(key).arg(value, 0, 'f', 4);
}

// Processor time of the calling thread: tells a busy event loop from one kept waiting.
double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

QStringList cardFiles(const SimProcess& sim) {
  QStringList paths;
  const QDir card(sim.cardDir());
  QDirIterator it(sim.cardDir(), QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext())
    paths << QStringLiteral("/mnt/") + card.relativeFilePath(it.next());
  paths.sort();
  return paths;
}

void emptyFolder(const QString& folder) {
  QDir dir(folder);
  for (const QString& name : dir.entryList(QDir::Files))
    dir.remove(name);
}

// Reads the card's files once, so that no side pays for a first read from the disk.
void warmUp(const SimProcess& sim, const QStringList& files) {
  std::vector<char> block(1 << 20);
  for (const QString& file : files) {
    QFile card(sim.cardDir() + file.mid(4)); // "/mnt" is the card
    if (!card.open(QIODevice::ReadOnly)) continue;
    while (card.read(block.data(), static_cast<qint64>(block.size())) > 0) {
    }
  }
}

qint64 folderBytes(const QString& folder) {
  qint64 total = 0;
  for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files))
    total += file.size();
  return total;
}

QString address(const SimProcess& sim, const QString& file) {
  return "http://" + sim.baseAddress() + file;
}

// All files in one curl process, one after another: curl keeps the connection alive between
// them, as WebCopy's network layer does. The addresses go in a config file, so that thousands
// of them do not meet the command line's limits.
double runCurl(const QString& curl, const SimProcess& sim, const QStringList& files,
               const QString& out) {
  QTemporaryFile config(QDir::tempPath() + "/transfer_bench-curl-XXXXXX");
  if (!config.open()) {
    std::fprintf(stderr, "no curl config: %s\n", qPrintable(config.errorString()));
    return 0;
  }
  for (const QString& file : files) {
    config.write(("url = \"" + address(sim, file) + "\"\n").toUtf8());
    config.write(("output = \"" + out + "/" + file.section('/', -1) + "\"\n").toUtf8());
  }
  config.close();
  const QStringList args{
      "-s", "-f", "-u", sim.user() + ":" + sim.password(), "-K", config.fileName()};
  QElapsedTimer clock;
  clock.start();
  QProcess process;
  process.start(curl, args);
  process.waitForFinished(-1);
  const double seconds = clock.nsecsElapsed() / 1e9;
  if (process.exitCode() != 0) std::fprintf(stderr, "curl failed: %d\n", process.exitCode());
  return seconds;
}

// One curl process per file, as a shell loop does: a fresh connection each time.
double runCurlPerFile(const QString& curl, const SimProcess& sim, const QStringList& files,
                      const QString& out) {
  QElapsedTimer clock;
  clock.start();
  for (const QString& file : files) {
    QProcess process;
    process.start(curl, {"-s", "-f", "-u", sim.user() + ":" + sim.password(), "-o",
                         out + "/" + file.section('/', -1), address(sim, file)});
    process.waitForFinished(-1);
    if (process.exitCode() != 0) std::fprintf(stderr, "curl failed: %d\n", process.exitCode());
  }
  return clock.nsecsElapsed() / 1e9;
}

struct WebCopyRun {
  double seconds = 0;
  double longestGapMs = 0;
  double longestGapCpuMs = 0; // of the longest gap, the time the event-loop thread ran
  double cpuMs = 0;           // the event-loop thread's processor time over the whole copy
  int failures = 0;
};

WebCopyRun runWebCopy(sdcb::HttpEngine& network, const SimProcess& sim, const QStringList& files,
                      const QString& out, int connections = 1) {
  WebCopy copy(&network);
  copy.Connections = connections;
  copy.ProxyUserID = sim.user();
  copy.ProxyPassword = sim.password();
  // As a Download copies: the folder's ledger decides and records, with each file's SHA-256.
  copy.SkipExisting = withLedger;
  if (withLedger) copy.LedgerServer = QStringLiteral("http://") + sim.baseAddress();
  for (const QString& file : files)
    copy.Items << WebCopyItem{address(sim, file), out, {}, file.toStdString()};

  WebCopyRun run;
  QElapsedTimer gapClock;
  qint64 lastTurn = 0;
  double lastCpuMs = threadCpuMs();
  QTimer turns;
  turns.setTimerType(Qt::PreciseTimer);
  turns.setInterval(1);
  QObject::connect(&turns, &QTimer::timeout, [&] {
    const qint64 now = gapClock.nsecsElapsed();
    const double cpuMs = threadCpuMs();
    const double gapMs = (now - lastTurn) / 1e6;
    if (gapMs > run.longestGapMs) {
      run.longestGapMs = gapMs;
      run.longestGapCpuMs = cpuMs - lastCpuMs;
    }
    lastTurn = now;
    lastCpuMs = cpuMs;
  });
  QEventLoop loop;
  QObject::connect(&copy, &WebCopy::OnCopyDone, &loop, [&](int, const WebCopyResult& result) {
    run.failures = static_cast<int>(result.failures.size());
    for (const WebCopyFailure& failure : result.failures)
      std::fprintf(stderr, "failed: %s: %s\n", qPrintable(failure.fileName),
                   qPrintable(failure.reason));
    loop.quit();
  });
  QElapsedTimer clock;
  clock.start();
  gapClock.start();
  const double cpuStart = threadCpuMs();
  turns.start();
  copy.ThreadExecute();
  loop.exec();
  run.seconds = clock.nsecsElapsed() / 1e9;
  run.cpuMs = threadCpuMs() - cpuStart;
  return run;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Large files: throughput and memory against curl, several rounds.
bool runLarge(const Options& options, const QString& curl, sdcb::HttpEngine& network,
              const QString& out) {
  QStringList simArgs{"--no-snapshots", "--size", QString::number(options.size)};
  if (!options.simRate.isEmpty()) simArgs << "--rate" << options.simRate;
  SimProcess sim(simArgs, options.files);
  if (!sim.start()) {
    std::fprintf(stderr, "simulator: %s\n", qPrintable(sim.errorText()));
    return false;
  }
  const QStringList files = cardFiles(sim).mid(0, options.files);
  const qint64 expected = options.size * files.size();
  warmUp(sim, files);
  std::printf("%lld files of %lld bytes from %s into %s, %d rounds\n",
              static_cast<long long>(files.size()), static_cast<long long>(options.size),
              qPrintable(sim.baseAddress()), qPrintable(out), options.rounds);

  std::vector<double> curlTimes, copyTimes, gaps;
  for (int round = 1; round <= options.rounds; ++round) {
    const double curlSeconds = runCurl(curl, sim, files, out);
    const bool curlComplete = folderBytes(out) == expected;
    emptyFolder(out);
    const WebCopyRun copy = runWebCopy(network, sim, files, out);
    const bool copyComplete = folderBytes(out) == expected && copy.failures == 0;
    emptyFolder(out);
    std::printf("round %d: curl %.3f s%s, WebCopy %.3f s%s, ratio %.3f, longest event-loop "
                "gap %.1f ms (%.1f ms of it on the processor)\n",
                round, curlSeconds, curlComplete ? "" : " (INCOMPLETE)", copy.seconds,
                copyComplete ? "" : " (INCOMPLETE)", copy.seconds / curlSeconds, copy.longestGapMs,
                copy.longestGapCpuMs);
    curlTimes.push_back(curlSeconds);
    copyTimes.push_back(copy.seconds);
    gaps.push_back(copy.longestGapMs);
  }
  const double mb = expected / 1e6;
  std::printf("median: curl %.3f s (%.0f MB/s), WebCopy %.3f s (%.0f MB/s), ratio %.3f\n",
              median(curlTimes), mb / median(curlTimes), median(copyTimes), mb / median(copyTimes),
              median(copyTimes) / median(curlTimes));
  std::printf("longest event-loop gap over all rounds: %.1f ms (median of the rounds' longest "
              "%.1f ms)\n",
              *std::max_element(gaps.begin(), gaps.end()), median(gaps));
  addSummary("large_curl_s", median(curlTimes));
  addSummary("large_webcopy_s", median(copyTimes));
  addSummary("large_gap_median_ms", median(gaps));
  addSummary("large_gap_max_ms", *std::max_element(gaps.begin(), gaps.end()));
  return true;
}

// Many small files: the cost per file, where the transfer itself is next to nothing.
bool runSmall(const Options& options, const QString& curl, sdcb::HttpEngine& network,
              const QString& out) {
  SimProcess sim({"--no-snapshots"}, options.small);
  if (!sim.start()) {
    std::fprintf(stderr, "simulator: %s\n", qPrintable(sim.errorText()));
    return false;
  }
  const QStringList files = cardFiles(sim).mid(0, options.small);
  qint64 expected = 0;
  for (const QString& file : files)
    expected += QFileInfo(sim.cardDir() + file.mid(4)).size(); // "/mnt" is the card
  const auto count = static_cast<double>(files.size());
  std::printf("%lld small files, %.0f bytes on average, from %s into %s, %d rounds\n",
              static_cast<long long>(files.size()), expected / count, qPrintable(sim.baseAddress()),
              qPrintable(out), options.rounds);
  auto complete = [&](qint64 bytes, int failures) {
    const bool ok = folderBytes(out) == bytes && failures == 0;
    emptyFolder(out);
    return ok ? "" : " (INCOMPLETE)";
  };
  auto perFile = [&](double seconds) { return seconds * 1e3 / count; };

  std::vector<double> curlTimes, copyTimes, twoTimes, cpuTimes, gaps;
  for (int round = 1; round <= options.rounds; ++round) {
    const double curlSeconds = runCurl(curl, sim, files, out);
    const char* curlNote = complete(expected, 0);
    const WebCopyRun copy = runWebCopy(network, sim, files, out);
    const char* copyNote = complete(expected, copy.failures);
    const WebCopyRun two = runWebCopy(network, sim, files, out, 2);
    const char* twoNote = complete(expected, two.failures);
    std::printf("round %d: curl %.3f ms/file%s, WebCopy %.3f ms/file%s (%.3f ms of it on the "
                "event-loop thread), longest event-loop gap %.1f ms; two connections %.3f "
                "ms/file%s\n",
                round, perFile(curlSeconds), curlNote, perFile(copy.seconds), copyNote,
                copy.cpuMs / count, copy.longestGapMs, perFile(two.seconds), twoNote);
    curlTimes.push_back(curlSeconds);
    copyTimes.push_back(copy.seconds);
    twoTimes.push_back(two.seconds);
    cpuTimes.push_back(copy.cpuMs / 1e3);
    gaps.push_back(copy.longestGapMs);
  }
  const double curlMs = perFile(median(curlTimes));
  const double copyMs = perFile(median(copyTimes));
  std::printf("median: curl (one process) %.3f ms/file (%.0f files/s), WebCopy %.3f ms/file "
              "(%.0f files/s, %.3f ms/file on the event-loop thread): WebCopy's rate is %.0f%% of "
              "curl's\n",
              curlMs, 1e3 / curlMs, copyMs, 1e3 / copyMs, perFile(median(cpuTimes)),
              100.0 * curlMs / copyMs);
  addSummary("small_curl_ms_per_file", curlMs);
  addSummary("small_webcopy_ms_per_file", copyMs);
  addSummary("small_webcopy2_ms_per_file", perFile(median(twoTimes)));
  addSummary("small_gap_median_ms", median(gaps));

  const QStringList spawned = files.mid(0, options.spawned);
  if (!spawned.isEmpty()) {
    qint64 spawnedBytes = 0;
    for (const QString& file : spawned)
      spawnedBytes += QFileInfo(sim.cardDir() + file.mid(4)).size();
    const double seconds = runCurlPerFile(curl, sim, spawned, out);
    const char* note = complete(spawnedBytes, 0);
    const double ms = seconds * 1e3 / static_cast<double>(spawned.size());
    std::printf("curl started once per file (%lld files): %.3f ms/file (%.0f files/s)%s\n",
                static_cast<long long>(spawned.size()), ms, 1e3 / ms, note);
  }
  return true;
}

} // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("SDCB_SIM")) qputenv("SDCB_SIM", SDCB_SIM_PATH);
  QApplication app(argc, argv);
  const Options options = parse(app.arguments());
  const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
  if (curl.isEmpty()) {
    std::fprintf(stderr, "curl is not installed\n");
    return 1;
  }

  // An idle window first: the memory it takes is the baseline.
  QWidget window;
  window.resize(800, 600);
  window.show();
  QEventLoop settle;
  QTimer::singleShot(200, &settle, &QEventLoop::quit);
  settle.exec();
  sdcb::HttpEngine network;
  const long idleKb = peakKb();

  QTemporaryDir out(options.out.isEmpty() ? QDir::tempPath() + "/transfer_bench-XXXXXX"
                                          : options.out + "/transfer_bench-XXXXXX");
  if (!out.isValid()) {
    std::fprintf(stderr, "no output folder: %s\n", qPrintable(out.errorString()));
    return 1;
  }
  if (options.files > 0 && !runLarge(options, curl, network, out.path())) return 1;
  if (options.small > 0 && !runSmall(options, curl, network, out.path())) return 1;
  std::printf("peak memory: idle window %ld kB, after the copies %ld kB\n", idleKb, peakKb());

  if (options.big) {
    SimProcess bigSim({"--no-snapshots", "--size", QString::number(options.bigSize)}, 1);
    if (!bigSim.start()) {
      std::fprintf(stderr, "simulator: %s\n", qPrintable(bigSim.errorText()));
      return 1;
    }
    const QStringList bigFiles = cardFiles(bigSim).mid(0, 1);
    // curl first, as in the rounds: the first read of a freshly generated card is the slowest.
    const double curlSeconds = runCurl(curl, bigSim, bigFiles, out.path());
    emptyFolder(out.path());
    // The peak over this copy alone, from what the process holds before it.
    const bool reset = resetPeak();
    const long beforeKb = statusKb("VmRSS");
    const WebCopyRun copy = runWebCopy(network, bigSim, bigFiles, out.path());
    const long growthKb = peakKb() - beforeKb;
    const bool complete = folderBytes(out.path()) == options.bigSize && copy.failures == 0;
    emptyFolder(out.path());
    std::printf("one file of %lld bytes: curl %.3f s, WebCopy %.3f s (%.0f MB/s)%s, ratio %.3f, "
                "longest gap %.1f ms, peak memory now %ld kB, %s %ld kB\n",
                static_cast<long long>(options.bigSize), curlSeconds, copy.seconds,
                options.bigSize / 1e6 / copy.seconds, complete ? "" : " (INCOMPLETE)",
                copy.seconds / curlSeconds, copy.longestGapMs, peakKb(),
                reset ? "the copy raised the peak above what was held before by"
                      : "(peak not reset) peak above what was held before the copy:",
                growthKb);
    addSummary("big_bytes", static_cast<double>(options.bigSize));
    addSummary("big_complete", complete ? 1 : 0);
    addSummary("big_peak_growth_kb", static_cast<double>(growthKb));
  }
  for (const QString& line : summary())
    std::printf("%s\n", qPrintable(line));
  return 0;
}
