// "check SD" in the real window against the simulator serving a long storage page: the wall
// time from the click to the filled list and its count caption, set against curl fetching the
// same page, and the process's peak memory before the first click and after the last.
//
//   listing_window_bench [--lines N] [--runs R] [--page FILE]
//
// With --page the simulator serves FILE's bytes as the storage page (an absurd page, say 64 MiB
// of bare line ends), to see the memory bound and the window's longest pause while it is read.
#include "support/form_fixture.h"
#include "support/sim_process.h"

#include "platform/check_list.h"
#include "platform/glow_button.h"
#include "platform/html_check_box.h"
#include "platform/web_browser.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Options {
  int lines = 100'000;
  int runs = 5;
  QString page;
};

Options parse(const QStringList& args) {
  Options o;
  for (int i = 1; i < args.size(); ++i) {
    const QString next = i + 1 < args.size() ? args[i + 1] : QString();
    if (args[i] == "--lines")
      o.lines = std::max(0, next.toInt()), ++i;
    else if (args[i] == "--runs")
      o.runs = std::max(1, next.toInt()), ++i;
    else if (args[i] == "--page")
      o.page = next, ++i;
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

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

QString storageAddress(const SimProcess& sim) {
  return "http://" + sim.baseAddress() + "/goform/storage?cmd=get&file.count";
}

// One curl process fetching the storage page; seconds, or a negative value when curl failed.
// bytes receives the page's size.
double runCurl(const QString& curl, const SimProcess& sim, qint64* bytes = nullptr) {
  QElapsedTimer clock;
  clock.start();
  QProcess process;
  process.start(curl, {"-s", "-f", "-u", sim.user() + ":" + sim.password(), "-o", "/dev/null", "-w",
                       "%{size_download}", storageAddress(sim)});
  process.waitForFinished(-1);
  const double seconds = clock.nsecsElapsed() / 1e9;
  if (bytes) *bytes = process.readAllStandardOutput().trimmed().toLongLong();
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 ? seconds : -1;
}

struct ClickRun {
  double seconds = 0;
  double fetchedSeconds = 0; // when the page had come, before it was read
  double longestGapMs = 0;   // the longest time the window's event loop did not turn
  bool finished = false;
};

// The listing has ended when the fetch is over and the "search files" placeholder is gone.
bool listingEnded(const TForm1& form) {
  if (form.WebBrowser1->isLoading()) return false;
  const QAbstractItemModel* model = form.HTMLCheckList1->model();
  return model->rowCount() == 0 || !model->index(0, 0).data(Qt::UserRole + 1).isValid();
}

ClickRun runClick(TForm1& form, QStringList& errors) {
  QEventLoop loop;
  const qsizetype errorsBefore = errors.size();
  ClickRun run;
  QElapsedTimer clock;
  QElapsedTimer sinceTick;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
    run.longestGapMs = std::max(run.longestGapMs, sinceTick.nsecsElapsed() / 1e6);
    sinceTick.restart();
    if (errors.size() > errorsBefore || listingEnded(form)) loop.quit();
  });
  QTimer::singleShot(120'000, &loop, &QEventLoop::quit);

  const auto fetched = QObject::connect(form.WebBrowser1, &sdcb::WebBrowser::ProgressChange, &loop,
                                        [&](int progress, int max) {
                                          // The completion report runs the window's own
                                          // handler first: the last report before it tells
                                          // when the bytes were in.
                                          if (progress < max)
                                            run.fetchedSeconds = clock.nsecsElapsed() / 1e9;
                                        });
  clock.start();
  QTest::mouseClick(form.Show_AdvGlowButton, Qt::LeftButton);
  sinceTick.start();
  tick.start(1);
  loop.exec();
  run.seconds = clock.nsecsElapsed() / 1e9;
  QObject::disconnect(fetched);
  run.finished = listingEnded(form) && errors.size() == errorsBefore;
  return run;
}

} // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const Options options = parse(app.arguments());
  const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
  if (curl.isEmpty()) {
    std::fprintf(stderr, "curl is not installed\n");
    return 1;
  }

  QStringList simArgs = {"--user", "admin", "--password", "admin"};
  simArgs += options.page.isEmpty() ? QStringList{"--listing-lines", QString::number(options.lines)}
                                    : QStringList{"--storage-page", options.page};
  SimProcess sim(simArgs, 0);
  if (!sim.start()) {
    std::fprintf(stderr, "simulator: %s\n", qPrintable(sim.errorText()));
    return 1;
  }

  FormFixture fixture;
  fixture.writeIni("[IP_Cam]\nURL=" + sim.baseAddress().toUtf8() + "\nUserName=" +
                   sim.user().toUtf8() + "\nPassword=" + sim.password().toUtf8() + "\n");
  auto form = fixture.make();
  form->show();
  QTest::qWait(200);

  // The first fetch builds whatever the simulator caches; it counts for neither side.
  qint64 pageBytes = 0;
  if (runCurl(curl, sim, &pageBytes) < 0) {
    std::fprintf(stderr, "curl could not fetch %s\n", qPrintable(storageAddress(sim)));
    return 1;
  }
  const long idleKb = statusKb("VmHWM");

  std::vector<double> ours, theirs;
  double longestGap = 0;
  for (int run = 1; run <= options.runs; ++run) {
    const ClickRun click = runClick(*form, fixture.errors);
    if (!click.finished) {
      std::fprintf(stderr, "run %d: the listing did not end (%s)\n", run,
                   qPrintable(fixture.errors.join("; ")));
      return 1;
    }
    const double curlSeconds = runCurl(curl, sim);
    if (curlSeconds < 0) {
      std::fprintf(stderr, "run %d: curl failed\n", run);
      return 1;
    }
    std::printf("run %d: window %.3f s (page in after %.3f s), curl %.3f s, %d items, longest "
                "pause %.1f ms\n",
                run, click.seconds, click.fetchedSeconds, curlSeconds,
                form->HTMLCheckList1->count(), click.longestGapMs);
    longestGap = std::max(longestGap, click.longestGapMs);
    ours.push_back(click.seconds);
    theirs.push_back(curlSeconds);
  }

  const double ratio = median(ours) / median(theirs);
  const double peakMb = statusKb("VmHWM") / 1024.0;
  std::printf("\n%-34s %12s %16s\n", "measure", "value", "goal");
  std::printf("%-34s %10d %18s\n", "page lines served", options.lines, "");
  std::printf("%-34s %10.1f MB %15s\n", "page size", pageBytes / 1e6, "");
  std::printf("%-34s %10d %18s\n", "items listed", form->HTMLCheckList1->count(), "");
  std::printf("%-34s %10.3f s %16s\n", "window, click to list (median)", median(ours), "");
  std::printf("%-34s %10.3f s %16s\n", "curl, storage page (median)", median(theirs), "");
  std::printf("%-34s %10.2f x %16s\n", "ratio window/curl", ratio,
              ratio <= 3.0 ? "<= 3x: met" : "<= 3x: MISSED");
  std::printf("%-34s %10.1f MB %15s\n", "peak memory before the first click", idleKb / 1024.0, "");
  std::printf("%-34s %10.1f MB %15s\n", "peak memory after the runs", peakMb, "");
  std::printf("%-34s %10.1f MB %15s\n", "peak memory above idle", peakMb - idleKb / 1024.0,
              peakMb - idleKb / 1024.0 < 250.0 ? "< 250 MB: met" : "< 250 MB: MISSED");
  std::printf("%-34s %10.1f ms %15s\n", "longest event-loop pause", longestGap, "");
  std::printf("count caption: %s\n", qPrintable(form->SelectAll_CheckBox->caption()));
  return 0;
}
