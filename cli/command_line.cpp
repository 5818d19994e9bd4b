#include "cli/command_line.h"

#include "core/cli/command_options.h"
#include "core/cli/command_run.h"
#include "core/cli/manifest.h"
#include "core/ledger/ledger.h"
#include "core/ledger/ledger_verify.h"
#include "core/listing/listing_parser.h"
#include "core/listing/page_lines.h"
#include "core/listing/progress_rule.h"
#include "core/server/request_url.h"
#include "core/settings/file_io.h"
#include "core/settings/held_folder.h"
#include "core/settings/program_files.h"
#include "core/transfer/name_encoding.h"
#include "core/transfer/target_name.h"
#include "net/card_copy.h"
#include "net/certificate_probe.h"
#include "net/console.h"
#include "net/day_convert.h"
#include "net/downloader.h"
#include "net/folder_lock.h"
#include "net/http_engine.h"
#include "net/page_fetcher.h"
#include "net/path_names.h"
#include "net/stop_signals.h"

#include <QCoreApplication>
#include <QDate>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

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
  return visibleText(bytes);
}

// As the window reads the settings file: UTF-8 where it is valid, else Latin-1.
QString decodeValue(const std::string& bytes) {
  return QString::fromStdString(decodeName(bytes));
}

// Qt names files with text, and bytes that are not UTF-8 have no text that leads back to them:
// a path from the command line stays bytes until it is known to make the round trip.
bool hasQtName(const std::string& path) {
  const QByteArray bytes = QByteArray::fromStdString(path);
  return QFile::encodeName(QFile::decodeName(bytes)) == bytes;
}

std::string shownPath(const std::string& path) {
  return visibleText(utf8(qtName(pathFromBytes(path))));
}

// A settings file the program found for itself is named; one given with --settings is not, since
// a mistyped command line may have put a password or an address with a login there.
std::string settingsFileError(const FileReadResult& file, const std::filesystem::path& path,
                              bool given) {
  if (!given) {
    if (!file.error.empty()) return "cannot read the settings file: " + file.error;
    return "no settings file at " + shownPath(path.string()) +
           " (start the window once, or name one with --settings FILE)";
  }
  if (file.error.empty()) return "no settings file at the path given with --settings";
  // The text of readWholeFile names the path before the reason.
  const std::string named = "cannot read " + path.string() + ": ";
  return "cannot read the settings file given with --settings" +
         (file.error.starts_with(named) ? ": " + file.error.substr(named.size()) : std::string());
}

// The download folder as the downloader is to name it. A folder without a Qt name is reached
// through a descriptor held open for the run (Linux's /proc/self/fd/N), which names exactly that
// folder whatever its bytes.
class DownloadFolder {
public:
  explicit DownloadFolder(const std::string& bytes) : m_shown(shownPath(bytes)) {
    open(bytes);
    // As the downloader resolves a target in the folder, so that its reasons can be told.
    m_resolved = QFileInfo(QFileInfo(QString::fromStdString(targetPath(m_name.toStdString(), "x")))
                               .absoluteFilePath())
                     .absolutePath();
  }
  DownloadFolder(const DownloadFolder&) = delete;
  DownloadFolder& operator=(const DownloadFolder&) = delete;

  // Empty when the folder cannot be used; error() says why.
  const QString& name() const { return m_name; }
  const std::string& error() const { return m_error; }
  // The folder as the summary names it.
  const std::string& shown() const { return m_shown; }

  // A reason from the downloader with the folder named as such: the summary names it once, and
  // the descriptor's name would mean nothing to the reader.
  std::string told(const QString& reason) const {
    QString text = reason;
    if (m_resolved.size() > 1) {
      text.replace(m_resolved + QLatin1Char('/'), QStringLiteral("the download folder's "));
      text.replace(m_resolved, QStringLiteral("the download folder"));
    }
    return visibleText(utf8(text));
  }

private:
  void open(const std::string& bytes) {
    // A folder named for this run may not exist yet; one that cannot be made fails every file.
    std::error_code made;
    if (!bytes.empty()) std::filesystem::create_directories(pathFromBytes(bytes), made);
    if (made) {
      m_error = "cannot create the download folder: " + made.message();
      return;
    }
    if (hasQtName(bytes)) {
      m_name = qtName(pathFromBytes(bytes));
      return;
    }
    if (const std::string why = m_held.open(bytes); !why.empty()) {
      m_error = "cannot open the download folder: " + why;
      return;
    }
    m_name = QString::fromStdString(m_held.name());
  }

  std::string m_shown;
  std::string m_error;
  QString m_name;
  QString m_resolved;
  HeldFolder m_held;
};

std::string summaryLine(std::size_t fetched, std::size_t failed, std::size_t there,
                        std::size_t total, const std::string& folder) {
  // The count of files already there only when there are any: the line stays as scripts know it.
  return std::to_string(fetched) + " fetched, " + std::to_string(failed) + " failed, " +
         (there > 0 ? std::to_string(there) + " already there, " : std::string()) + "of " +
         std::to_string(total) + " files into " + folder;
}

struct Listing {
  TextList entries;
  std::string error; // what to tell when the card could not be listed
};

// One pass of the storage page through the window's page fetcher and parser.
Listing listCard(HttpEngine& network, const QString& server, const QString& user,
                 const QString& password, const RunSettings& run) {
  const CommandAddress command =
      commandAddress(utf8(server), utf8(user), utf8(password), kStoragePath);
  if (!command.error.empty()) return {{}, "the SD card could not be listed: " + command.error};
  PageFetcher fetcher(&network);
  fetcher.setPinnedKey(QString::fromStdString(run.trustedKey));
  QEventLoop wait;
  QObject::connect(&fetcher, &PageFetcher::progressChanged, &wait, [&wait](int progress, int max) {
    if (isCompletion(progress, max)) wait.quit();
  });
  fetcher.fetch(QString::fromStdString(command.address), PageFetcher::Login{user, password});
  wait.exec();
  if (fetcher.failed() && fetcher.end() == HttpEnd::Untrusted) {
    // Nobody is there to ask: the key is shown, for the user to compare with the box's own and
    // to trust with --trust-key or the settings file. Nothing was sent to the server.
    std::optional<ServerCertificate> probed;
    QEventLoop look;
    probeCertificate(&network, fetcher.lastAddress(), &look,
                     [&](const ServerCertificate& certificate) {
                       probed = certificate;
                       look.quit();
                     });
    if (!probed) look.exec();
    std::string key;
    if (probed && probed->error.isEmpty())
      key = "; its key, to be trusted with --trust-key if it is your video server's: " +
            utf8(probed->pin);
    return {{},
            "the SD card of " + utf8(fetcher.lastOrigin()) +
                " could not be listed: " + visibleText(utf8(fetcher.failureText())) + key};
  }
  if (fetcher.failed()) {
    return {{},
            "the SD card of " + utf8(fetcher.lastOrigin()) +
                " could not be listed: " + visibleText(utf8(fetcher.failureText()))};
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
  ProgressLine() : m_enabled(stderrIsTerminal()) {}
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

// The folder's ledger as far as it is there: nothing when the folder has none yet (so that a
// listing makes none). A ledger that had to be put aside is told on standard error.
std::unique_ptr<Ledger> openLedger(const std::string& folderPath, bool create) {
  const std::filesystem::path folder = pathFromBytes(folderPath.empty() ? "." : folderPath);
  std::error_code error;
  if (!create && !std::filesystem::exists(folder / kLedgerFileName, error)) return nullptr;
  LedgerOpen opened = Ledger::open(folder);
  if (!opened.notice.empty()) writeTo(stderr, visibleText(opened.notice) + "\n");
  return std::move(opened.ledger);
}

// The manifest of a run: each selected entry with the file the ledger gives it.
int writeManifest(const std::string& manifestPath, const std::string& folderPath,
                  const std::string& server, const RunSettings& run, const TextList& entries,
                  const std::vector<std::size_t>& selected,
                  const std::vector<ManifestState>& states) {
  const std::unique_ptr<Ledger> ledger = openLedger(folderPath, false);
  std::vector<ManifestRow> rows;
  rows.reserve(selected.size());
  for (std::size_t k = 0; k < selected.size(); ++k) {
    ManifestRow row;
    row.entry = std::string(entries[selected[k]]);
    row.state = states[k];
    if (ledger && row.state != ManifestState::Failed) {
      if (const auto file = ledger->find(server, row.entry)) {
        row.localFile = file->localName;
        row.bytes = static_cast<long long>(file->length);
        row.sha256 = file->sha256;
      }
    }
    rows.push_back(std::move(row));
  }
  const std::string error =
      writeFileAtomically(pathFromBytes(manifestPath), manifestCsv(rows, run.mode));
  if (error.empty()) return kExitDone;
  writeTo(stderr, "the manifest could not be written: " + visibleText(error) + "\n");
  return kExitSomeFailed;
}

int download(HttpEngine& network, const QString& executable, const QString& settings,
             const QString& server, const QString& user, const QString& password,
             const std::string& folderPath, const RunSettings& run, const TextList& entries,
             const std::vector<std::size_t>& selected, const CommandOptions& options) {
  const ListingMode mode = run.mode;
  const std::string origin = serverOrigin(utf8(server));
  std::vector<ManifestState> states(selected.size(), ManifestState::New);
  const auto manifest = [&](int code) {
    if (!options.manifest) return code;
    const int written =
        writeManifest(*options.manifest, folderPath, origin, run, entries, selected, states);
    return code == kExitDone ? written : code;
  };
  if (selected.empty()) {
    // Nothing to fetch is no failure: a day without recordings is a quiet day.
    printLine(options.onlyNew
                  ? "0 fetched, 0 failed, of 0 files: nothing new"
                  : "0 fetched, 0 failed, of 0 files: none of the chosen cameras and days");
    return manifest(kExitDone);
  }
  std::vector<std::string> names;
  const DownloadFolder folder(folderPath);
  std::vector<std::string_view> chosen;
  for (const std::size_t i : selected) {
    chosen.push_back(entries[i]);
    names.push_back(shown(entries[i]));
  }
  if (!folder.error().empty()) {
    for (const std::string& name : names)
      printLine("failed " + name + ": " + folder.error());
    printLine(summaryLine(0, names.size(), 0, names.size(), folder.shown()));
    return kExitSomeFailed;
  }
  // Another run into the folder would race for the same files.
  QString lockError;
  const std::unique_ptr<FolderLock> lock = FolderLock::take(folder.name(), &lockError);
  if (!lock) return refuse(utf8(lockError) + ": " + folder.shown());

  CardCopy card = cardCopy(
      {utf8(server), user, password, folder.name(), mode, executable, settings}, chosen, &entries);
  card.settings.reportProgress = false;
  card.settings.connections = run.connections;
  card.settings.maxBytesPerSecond = run.maxRateBytes;
  card.settings.pinnedKey = QString::fromStdString(run.trustedKey);
  Downloader downloader(&network);
  CopyRun* const copy =
      downloader.copy(1, std::move(card.items), std::move(card.settings), &downloader);
  ProgressLine progress;
  std::size_t fetched = 0;
  std::size_t failed = 0;
  std::size_t there = 0;
  int stoppedBy = 0;
  QEventLoop wait;
  // Each file's line as soon as it ends: what a run that is stopped has done stays told.
  QObject::connect(copy, &CopyRun::itemEnded, &wait, [&](int idx) {
    const ItemEnd& end = copy->lastItemEnd();
    const std::string& name = names[std::size_t(idx)];
    progress.clear();
    if (!end.reason.isEmpty()) {
      ++failed;
      states[std::size_t(idx)] = ManifestState::Failed;
      printLine("failed " + name + ": " + folder.told(end.reason));
    } else if (end.alreadyThere) {
      ++there;
      states[std::size_t(idx)] = ManifestState::AlreadyThere;
      printLine("already there " + name);
    } else {
      ++fetched;
      states[std::size_t(idx)] = ManifestState::Fetched;
      printLine("fetched " + name);
    }
    const std::size_t next = std::size_t(idx) + 1;
    if (next < names.size()) progress.show(int(next) + 1, int(names.size()), names[next]);
  });
  QStringList notices;
  QObject::connect(copy, &CopyRun::finished, &wait, [&](const CopyResult& result) {
    notices = result.notices;
    wait.quit();
  });
  progress.show(1, int(names.size()), names.front());
  {
    const StopSignals stop([&](int number) {
      if (stoppedBy == 0) stoppedBy = number;
      copy->cancel();
    });
    copy->start();
    wait.exec();
  }
  progress.clear();
  for (const QString& notice : notices)
    writeTo(stderr, visibleText(utf8(notice)) + "\n");

  const std::string counts = summaryLine(fetched, failed, there, names.size(), folder.shown());
  if (stoppedBy != 0) {
    // As a process ended by that signal is told: 128 + its number.
    printLine("stopped by signal " + std::to_string(stoppedBy) + ": " + counts);
    return manifest(128 + stoppedBy);
  }
  printLine(counts);
  return manifest(failed == 0 ? kExitDone : kExitSomeFailed);
}

// --verify: every file the folder's ledger recorded, against its length and SHA-256.
int verify(const std::string& folderPath) {
  const std::string shownFolder = shownPath(folderPath.empty() ? "." : folderPath);
  const std::unique_ptr<Ledger> ledger = openLedger(folderPath, false);
  if (!ledger) return refuse("no download ledger in " + shownFolder + ": nothing to verify");
  const VerifyReport report =
      verifyFolder(*ledger, pathFromBytes(folderPath.empty() ? "." : folderPath));
  for (const VerifyProblem& problem : report.problems)
    printLine(visibleText(problemText(problem)));
  printLine(std::to_string(report.checked) + " files checked, " +
            std::to_string(report.problems.size()) + " problems in " + shownFolder);
  return report.problems.empty() ? kExitDone : kExitSomeFailed;
}

} // namespace

int runCommandLine(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("SDCardBrowser"));
  const std::vector<std::string> args = commandArguments(argc, argv);
  const ParsedCommand parsed = parseCommandLine(args, toDay(QDate::currentDate()));
  if (!parsed.error.empty()) return refuse(parsed.error + "\nTry 'SDCardBrowser --help'.");
  const CommandOptions& options = parsed.options;
  if (options.mode == CommandMode::Help) {
    writeTo(stdout, commandUsage("SDCardBrowser"));
    return kExitDone;
  }
  const QString executable = QCoreApplication::applicationFilePath();
  // Paths from the command line are read as the bytes they are (argv, not Qt's arguments).
  const std::filesystem::path settingsPath = options.settingsFile
                                                 ? pathFromBytes(*options.settingsFile)
                                                 : settingsPathFor(localPath(executable));
  const FileReadResult file = readWholeFile(settingsPath);
  // A folder named on the command line needs no settings to be verified.
  if (options.mode == CommandMode::Verify && options.into && !options.settingsFile)
    return verify(*options.into);
  // Without a file there is no server to ask: the built-in address is nobody's box.
  if (!file.error.empty() || !file.exists)
    return refuse(settingsFileError(file, settingsPath, options.settingsFile.has_value()));
  // For the downloader, which keeps files off it; Qt's nearest name where the bytes have none.
  const QString settings = QFileInfo(qtName(settingsPath)).absoluteFilePath();
  const RunSettings run = runSettings(file.bytes, options);
  const QString server = decodeValue(run.url);
  const QString user = decodeValue(run.user);
  const QString password = decodeValue(run.password);
  // As in the window, a file without a download folder means the program's own folder.
  const std::string folder =
      run.directory ? (options.into ? *run.directory
                                    : QFile::encodeName(decodeValue(*run.directory)).toStdString())
                    : QFile::encodeName(QFileInfo(executable).absolutePath() + QLatin1Char('/'))
                          .toStdString();
  if (options.mode == CommandMode::Verify) return verify(folder);

  HttpEngine network;
  const Listing listing = listCard(network, server, user, password, run);
  if (!listing.error.empty()) return refuse(listing.error);
  std::vector<std::size_t> selected = selectEntries(listing.entries, run.mode, entryRange(options));
  // What the folder's ledger knows of this server's entries: --new leaves out what it fetched,
  // a listing's manifest tells each entry's state.
  const std::string origin = serverOrigin(utf8(server));
  const std::unique_ptr<Ledger> ledger =
      options.onlyNew || options.manifest ? openLedger(folder, false) : nullptr;
  const EntryStates states = ledger ? ledger->states(origin) : EntryStates();
  if (options.onlyNew) {
    std::erase_if(selected, [&](std::size_t i) {
      const auto state = states.find(listing.entries[i]);
      return state && state->kind == EntryState::Kind::Fetched;
    });
  }

  if (options.mode == CommandMode::List) {
    std::vector<ManifestState> known(selected.size(), ManifestState::New);
    for (std::size_t k = 0; k < selected.size(); ++k) {
      printLine(shown(listing.entries[selected[k]]));
      if (const auto state = states.find(listing.entries[selected[k]]))
        known[k] = state->kind == EntryState::Kind::Fetched ? ManifestState::AlreadyThere
                                                            : ManifestState::Failed;
    }
    if (!options.manifest) return kExitDone;
    return writeManifest(*options.manifest, folder, origin, run, listing.entries, selected, known);
  }
  return download(network, executable, settings, server, user, password, folder, run,
                  listing.entries, selected, options);
}

} // namespace sdcb
