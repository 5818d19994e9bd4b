#include "app/command_line.h"

#include "app/command_options.h"
#include "app/command_run.h"
#include "app/file_io.h"
#include "listing/listing_parser.h"
#include "listing/page_lines.h"
#include "listing/progress_rule.h"
#include "platform/day_convert.h"
#include "platform/page_fetcher.h"
#include "platform/services.h"
#include "platform/web_copy.h"
#include "server/request_url.h"
#include "transfer/name_encoding.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHash>
#include <QNetworkAccessManager>
#include <QStringDecoder>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace sdcb {
namespace {

constexpr int kExitDone = 0;
constexpr int kExitSomeFailed = 1;
constexpr int kExitUnusable = 2;

void writeTo(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

void printLine(std::string_view text) {
  writeTo(stdout, std::string(text) + "\n");
}

int refuse(const std::string& message) {
  writeTo(stderr, "SDCardBrowser: " + message + "\n");
  return kExitUnusable;
}

std::string utf8(const QString& text) {
  return text.toUtf8().toStdString();
}

// A listing entry or a text from the server as one printable line.
std::string shown(std::string_view bytes) {
  return printableName(decodeName(bytes));
}

// As the window reads the settings file: UTF-8 where it is valid, else Latin-1.
QString decodeValue(const std::string& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
  if (!decoder.hasError()) return text;
  return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

struct Listing {
  TextList entries;
  std::string error; // what to tell when the card could not be listed
};

// One pass of the storage page through the window's page fetcher and parser.
Listing listCard(QNetworkAccessManager& network, const QString& server, const QString& user,
                 const QString& password, const RunSettings& run) {
  const CommandAddress command =
      commandAddress(utf8(server), utf8(user), utf8(password), kStoragePath);
  if (!command.error.empty()) return {{}, "the SD card could not be listed: " + command.error};
  PageFetcher fetcher(&network);
  QEventLoop wait;
  QObject::connect(&fetcher, &PageFetcher::ProgressChange, &wait, [&wait](int progress, int max) {
    if (isCompletion(progress, max)) wait.quit();
  });
  fetcher.Navigate(QString::fromStdString(command.url));
  wait.exec();
  if (fetcher.failed()) {
    QString why = fetcher.errorText();
    if (why.startsWith(QLatin1String("401")))
      why += QStringLiteral(" (check the user name and password)");
    return {{},
            "the SD card of " + utf8(fetcher.lastOrigin()) +
                " could not be listed: " + printableName(utf8(why))};
  }
  const QByteArray page = fetcher.takeDocumentSource();
  ListingResult parsed =
      parseListing(pageBody(std::string_view(page.constData(), std::size_t(page.size()))), run.mode,
                   run.cameras, false, std::string());
  if (!parsed.error.empty()) return {{}, "the listing could not be read: " + shown(parsed.error)};
  return {std::move(parsed.entries), {}};
}

// Shows which file the download is at, on one line of a terminal that each report overwrites.
class ProgressLine {
public:
  ProgressLine() : m_enabled(::isatty(STDERR_FILENO) == 1) {}
  void show(int done, int total, std::string_view name) {
    if (!m_enabled) return;
    writeTo(stderr, "\r[" + std::to_string(done) + "/" + std::to_string(total) + "] " +
                        std::string(name) + "\x1b[K");
  }
  void clear() {
    if (m_enabled) writeTo(stderr, "\r\x1b[K");
  }

private:
  bool m_enabled;
};

int download(QNetworkAccessManager& network, const QString& executable, const QString& settings,
             const QString& server, const QString& user, const QString& password,
             const QString& folder, ListingMode mode, const TextList& entries,
             const std::vector<std::size_t>& selected) {
  if (selected.empty()) {
    // Nothing to fetch is no failure: a day without recordings is a quiet day.
    printLine("0 fetched, 0 failed, of 0 files: none of the chosen cameras and days");
    return kExitDone;
  }
  std::vector<std::string> names;
  WebCopy copy(&network);
  copy.ShowDialog = false;
  // A run repeated (by a timer, say) fetches only what is missing or incomplete.
  copy.SkipExisting = true;
  copy.ProxyUserID = user;
  copy.ProxyPassword = password;
  copy.RequiredExtension =
      mode == ListingMode::Jpg ? QStringLiteral(".jpg") : QStringLiteral(".avi");
  copy.ProtectedPaths = programFiles(executable, settings);
  for (const std::size_t i : selected) {
    WebCopyItem item;
    item.URL = QString::fromStdString(fileAddress(utf8(server), percentEncodePath(entries[i])));
    item.TargetDir = folder;
    copy.Items.append(item);
    names.push_back(shown(entries[i]));
  }
  // A folder named for this run may not exist yet; one that cannot be made fails every file.
  QDir().mkpath(folder);

  ProgressLine progress;
  WebCopyResult result;
  QEventLoop wait;
  QObject::connect(&copy, &WebCopy::OnFileDone, &wait, [&](int, int idx) {
    const std::size_t next = std::size_t(idx) + 1;
    if (next < names.size()) progress.show(int(next) + 1, int(names.size()), names[next]);
  });
  QObject::connect(&copy, &WebCopy::OnCopyDone, &wait, [&](int, const WebCopyResult& done) {
    result = done;
    wait.quit();
  });
  progress.show(1, int(names.size()), names.front());
  copy.ThreadExecute();
  wait.exec();
  progress.clear();

  QHash<int, QString> failures;
  for (const WebCopyFailure& failure : result.failures)
    failures.insert(failure.index, failure.reason);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto failure = failures.constFind(int(i));
    if (failure != failures.cend())
      printLine("failed " + names[i] + ": " + printableName(utf8(*failure)));
    else if (result.alreadyThere.contains(int(i)))
      printLine("already there " + names[i]);
    else
      printLine("fetched " + names[i]);
  }
  const std::size_t failed = std::size_t(failures.size());
  const std::size_t there = std::size_t(result.alreadyThere.size());
  // The count of files already there only when there are any: the line stays as scripts know it.
  printLine(std::to_string(names.size() - failed - there) + " fetched, " + std::to_string(failed) +
            " failed, " + (there > 0 ? std::to_string(there) + " already there, " : std::string()) +
            "of " + std::to_string(names.size()) + " files into " + printableName(utf8(folder)));
  return failed == 0 ? kExitDone : kExitSomeFailed;
}

} // namespace

int runCommandLine(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("SDCardBrowser"));
  const std::vector<std::string> args(argv + 1, argv + argc);
  const ParsedCommand parsed = parseCommandLine(args, toDay(QDate::currentDate()));
  if (!parsed.error.empty()) return refuse(parsed.error + "\nTry 'SDCardBrowser --help'.");
  const CommandOptions& options = parsed.options;
  if (options.mode == CommandMode::Help) {
    writeTo(stdout, commandUsage("SDCardBrowser"));
    return kExitDone;
  }

  const QString executable = QCoreApplication::applicationFilePath();
  const QString settings =
      options.settingsFile
          ? QFileInfo(QString::fromLocal8Bit(*options.settingsFile)).absoluteFilePath()
          : settingsPathFor(executable);
  const FileReadResult file = readWholeFile(settings.toLocal8Bit().toStdString());
  if (!file.error.empty()) return refuse("cannot read the settings file: " + file.error);
  // Without a file there is no server to ask: the built-in address is nobody's box.
  if (!file.exists)
    return refuse("no settings file at " + utf8(settings) +
                  " (start the window once, or name one with --settings FILE)");
  const RunSettings run = runSettings(file.bytes, options);
  const QString server = decodeValue(run.url);
  const QString user = decodeValue(run.user);
  const QString password = decodeValue(run.password);
  // As in the window, a file without a download folder means the program's own folder.
  const QString folder = run.directory ? (options.into ? QString::fromLocal8Bit(*run.directory)
                                                       : decodeValue(*run.directory))
                                       : QFileInfo(executable).absolutePath() + QLatin1Char('/');

  QNetworkAccessManager network;
  const Listing listing = listCard(network, server, user, password, run);
  if (!listing.error.empty()) return refuse(listing.error);
  const std::vector<std::size_t> selected =
      selectEntries(listing.entries, run.mode, options.from, options.to);

  if (options.mode == CommandMode::List) {
    for (const std::size_t i : selected)
      printLine(shown(listing.entries[i]));
    return kExitDone;
  }
  return download(network, executable, settings, server, user, password, folder, run.mode,
                  listing.entries, selected);
}

} // namespace sdcb
