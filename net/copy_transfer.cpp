#include "net/copy_transfer.h"

#include "core/ledger/ledger.h"
#include "core/transfer/content_range.h"
#include "core/transfer/name_encoding.h"
#include "net/path_names.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <chrono>

namespace sdcb {

namespace {

// Our own block: data is gathered so that the file sees few, large writes.
constexpr std::size_t kBlockSize = 1 << 20;
constexpr std::size_t kFlushAt = 512 * 1024;
// A block of this size or more, with nothing gathered before it, is written as it came.
constexpr std::size_t kDirectAt = 128 * 1024;
// At most 30 progress reports a second.
constexpr qint64 kReportMs = 34;
constexpr int kMaxConnections = 4;

bool sendsCredentials(const QString& address, const CopySettings& settings) {
  return (address.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) ||
          address.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive)) &&
         !settings.userId.isEmpty() && !settings.password.isEmpty();
}

// The folder as the file system resolves it (links, "." and ".." undone), so that two spellings
// of one folder compare equal; as written, made absolute, when it does not exist.
QString resolvedFolder(const QString& folder) {
  const QFileInfo info(folder);
  const QString canonical = info.canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

const QString kUnsafeName = QStringLiteral("unsafe file name");

// What tells whether the file on the server is still the one begun: a strong ETag, else its
// Last-Modified date. Empty: nothing does (the length is checked all the same).
std::string validatorOf(const HttpHead& head) {
  const std::string_view tag = head.field("etag");
  if (!tag.empty() && tag.rfind("W/", 0) != 0) return std::string(tag);
  return std::string(head.field("last-modified"));
}

QString httpReason(const HttpHead& head) {
  QString phrase = QString::fromStdString(head.reason);
  if (phrase.isEmpty() && head.status == 401) phrase = QStringLiteral("Unauthorized");
  return phrase.isEmpty() ? QStringLiteral("HTTP %1").arg(head.status)
                          : QStringLiteral("HTTP %1 %2").arg(head.status).arg(phrase);
}

// Only a regular file can be a download that is already there: a link is never followed for it,
// whatever it points at.
bool isRegularFile(const QFileInfo& file) {
  return file.isFile() && !file.isSymLink();
}

FileFacts factsOfFile(const QString& path) {
  const QFileInfo file(path);
  if (isRegularFile(file)) return {FileKind::Regular, file.size()};
  if (file.exists() || file.isSymLink()) return {FileKind::Other, 0};
  return {};
}

std::int64_t unixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

QString stallText(int ms) {
  return QStringLiteral("timed out: no data for %1 seconds").arg(ms / 1000.0);
}

} // namespace

struct CopyTransfer::Item {
  int index = 0;
  QString shownName; // the name from the address, as the dialog shows it
  QString fileName;  // the name it is written under, before reservation
  QString folder;    // absolute, fixed when the server has said yes
  std::string url;   // what the item is asked for at
  HttpEngine::Id transfer = 0;
  HttpEngine::Id retryTimer = 0;
  bool probing = false;  // the request in hand asks for the length only (HEAD)
  bool accepted = false; // the server said yes and the temp file is open
  bool answered = false; // the head of the request in hand is taken
  qint64 expected = -1;  // announced length of the whole file, or -1
  quint64 received = 0;  // of the whole file, over every try
  int tries = 0;         // new tries made
  quint64 resumeFrom = 0;
  bool wholeOnly = false; // a resume was refused: every new try asks for the whole file
  std::string validator;  // the file's ETag or Last-Modified, sent along with a resume
  std::string firstTag;   // the ETag and Last-Modified of the answer the file began with
  std::string firstDate;
  PartFile part;
  std::unique_ptr<char[]> buffer; // kBlockSize bytes, left uninitialised: only what came is read
  std::size_t buffered = 0;
  QElapsedTimer clock; // since the item's request went out
  // What is in the folder already, when the copy decides that (skipExisting).
  AlreadyThereDecision decision;
  // The length the server announced when asked before the decision; nothing: not asked, or not
  // told (then the file's own answer may still tell).
  std::optional<qint64> announcedLength;
  bool lengthUntold = false;
  // The SHA-256 of what the temp file holds (with a ledger): hashed on the hasher's thread.
  FileHasher::Id hashJob = 0;
  bool hashDone = false;
  std::optional<std::string> sha256;
  // How it ended, told in list order.
  bool ended = false;
  bool complete = false;
  bool alreadyThere = false;
  QString reason;
};

CopyTransfer::CopyTransfer(HttpEngine* engine, QList<CopyItem> items, CopySettings settings,
                           Events events)
    : m_engine(engine), m_items(std::move(items)), m_settings(std::move(settings)),
      m_events(std::move(events)) {
  for (const QString& path : m_settings.protectedPaths) {
    const QFileInfo file(path);
    m_protected.append({resolvedFolder(file.absolutePath()), file.fileName()});
  }
  if (!m_settings.skipExisting) return;
  // Names two entries of this copy or of the listing share, in any letter case.
  QSet<QString> seen;
  for (const CopyItem& item : m_items) {
    const QString name = QString::fromStdString(nameInAddress(item.url.toStdString())).toLower();
    if (!seen.contains(name))
      seen.insert(name);
    else
      m_sharedNames.insert(name);
  }
  for (const QString& name : m_settings.sharedNames)
    m_sharedNames.insert(name.toLower());
}

CopyTransfer::~CopyTransfer() {
  stop();
}

void CopyTransfer::start() {
  if (m_state != State::Waiting) return;
  m_state = State::Running;
  if (m_settings.skipExisting && !m_settings.ledgerServer.isEmpty() && !m_items.isEmpty()) {
    // One folder, one ledger: a card copy writes all its files into one folder.
    // As given, not resolved: a folder named by a link (/proc/self/fd/N) stays reachable by it.
    m_ledgerFolder = QFileInfo(m_items.first().folder).absoluteFilePath();
    std::error_code made;
    std::filesystem::create_directories(localPath(m_ledgerFolder), made);
    LedgerOpen opened = Ledger::open(localPath(m_ledgerFolder));
    m_ledger = std::move(opened.ledger);
    if (!opened.notice.empty()) tellNotice(QString::fromStdString(opened.notice));
    // Without a ledger (a read-only folder, say) the copy goes on as before: its files fail
    // as they would anyway, or are decided by name and length alone.
    if (m_ledger) m_hasher = std::make_unique<FileHasher>();
  }
  if (m_settings.reportProgress) m_tick = m_engine->after(int(kReportMs), [this] { onTick(); });
  startMore();
}

void CopyTransfer::stop() {
  if (m_state == State::Stopped) return;
  m_state = State::Stopped;
  if (m_tick) m_engine->cancelTimer(m_tick);
  m_tick = 0;
  if (m_tell) m_engine->cancelTimer(m_tell);
  m_tell = 0;
  for (auto& [index, item] : m_running) {
    release(*item);
    if (item->hashJob) m_hasher->remove(item->hashJob);
    item->part.discard();
  }
  m_running.clear();
  m_hasher.reset();
}

void CopyTransfer::startMore() {
  if (m_state != State::Running) return;
  const int connections = std::clamp(m_settings.connections, 1, kMaxConnections);
  while (m_nextIndex < m_items.size()) {
    int busy = 0;
    for (const auto& [index, item] : m_running)
      if (!item->ended) ++busy;
    if (busy >= connections) break;
    const int index = m_nextIndex;
    QString fileName;
    std::string url;
    const QString why = checkItem(index, &fileName, &url);
    // Two items of one name run one after the other, so that the names they get do not depend
    // on which ends first.
    if (why.isEmpty()) {
      const QString target = targetPathOf(index, fileName);
      const bool twin = std::any_of(m_running.begin(), m_running.end(), [&](const auto& entry) {
        return targetPathOf(entry.first, entry.second->fileName)
                   .compare(target, Qt::CaseInsensitive) == 0;
      });
      if (twin) break;
    }
    ++m_nextIndex;
    auto item = std::make_unique<Item>();
    item->index = index;
    item->shownName = shownNameOf(index);
    item->fileName = fileName;
    item->url = url;
    item->clock.start();
    Item& begun = *item;
    m_running.emplace(index, std::move(item));
    if (index == m_toldUpTo) report();
    if (!why.isEmpty()) {
      failItem(begun, why);
      continue;
    }
    begin(begun);
  }
  if (m_nextIndex >= m_items.size() && m_running.empty() && m_state == State::Running) {
    m_state = State::Finished;
    if (m_tick) m_engine->cancelTimer(m_tick);
    m_tick = 0;
    if (m_events.finished) m_events.finished();
  }
}

void CopyTransfer::begin(Item& item) {
  item.folder = QFileInfo(targetPathOf(item.index, item.fileName)).absolutePath();
  if (m_settings.skipExisting) {
    const AlreadyThereFacts facts = factsOf(item);
    if (decisionNeedsLength(facts)) {
      // A file of the item's name that nobody recorded may be the same: its length is asked
      // for first (HEAD), so that nothing of the file comes when it is.
      item.probing = true;
      request(item, true);
      return;
    }
    if (settle(item, decideAlreadyThere(facts))) return;
  }
  request(item, false);
}

AlreadyThereFacts CopyTransfer::factsOf(const Item& item) const {
  const CopyItem& listed = m_items.at(item.index);
  AlreadyThereFacts facts;
  const bool inLedger = m_ledger && !listed.entry.empty() &&
                        QFileInfo(listed.folder).absoluteFilePath() == m_ledgerFolder;
  if (inLedger) {
    if (const auto row = m_ledger->find(m_settings.ledgerServer.toStdString(), listed.entry)) {
      facts.recorded = LedgerRecord{row->localName, static_cast<long long>(row->length)};
      facts.recordedFile =
          factsOfFile(item.folder + QLatin1Char('/') + QString::fromStdString(row->localName));
    }
  }
  facts.candidate = item.fileName.toStdString();
  facts.candidateFile = factsOfFile(targetPathOf(item.index, item.fileName));
  facts.candidateOwnedByOther = inLedger && ownedByOther(facts.candidate, listed);
  facts.candidateSharedByTwin = m_sharedNames.contains(item.fileName.toLower());
  if (item.announcedLength) facts.announcedLength = *item.announcedLength;
  return facts;
}

bool CopyTransfer::ownedByOther(const std::string& localName, const CopyItem& item) const {
  const auto owner = m_ledger->findByLocalName(localName, kNamesIgnoreCase);
  return owner &&
         (owner->server != m_settings.ledgerServer.toStdString() || owner->entry != item.entry);
}

bool CopyTransfer::settle(Item& item, const AlreadyThereDecision& decision) {
  item.decision = decision;
  if (decision.action != AlreadyThereAction::AlreadyThere) return false;
  const CopyItem& listed = m_items.at(item.index);
  if (m_ledger && !listed.entry.empty() &&
      !m_ledger->find(m_settings.ledgerServer.toStdString(), listed.entry)) {
    adopt(item);
    return true;
  }
  endItem(item, QString(), false, true);
  return true;
}

void CopyTransfer::adopt(Item& item) {
  // A file from before the ledger, taken for the entry: recorded with the digest of what it
  // holds, so that it can be proven like any other.
  const QString path = item.folder + QLatin1Char('/') + QString::fromStdString(item.decision.name);
  const QFileInfo file(path);
  item.hashJob = m_hasher->add(path);
  item.alreadyThere = true;
  std::weak_ptr<char> alive = m_alive;
  const int index = item.index;
  m_hasher->finish(item.hashJob, static_cast<std::uint64_t>(file.size()),
                   [this, alive, index](std::optional<std::string> digest) {
                     m_engine->post([this, alive, index, digest = std::move(digest)] {
                       if (alive.lock()) hashed(index, digest);
                     });
                   });
  item.received = static_cast<quint64>(file.size());
  endItem(item, QString(), false, true);
}

void CopyTransfer::hashed(int index, std::optional<std::string> digest) {
  const auto found = m_running.find(index);
  if (found == m_running.end() || m_state != State::Running) return;
  found->second->hashJob = 0;
  found->second->hashDone = true;
  found->second->sha256 = std::move(digest);
  tellEnds();
}

void CopyTransfer::wroteThrough(Item& item) {
  if (item.hashJob) m_hasher->written(item.hashJob, item.received - item.buffered);
}

QString CopyTransfer::shownNameOf(int index) const {
  return QString::fromStdString(visibleText(nameInAddress(m_items.at(index).url.toStdString())));
}

QString CopyTransfer::checkItem(int index, QString* fileName, std::string* url) const {
  const CopyItem& item = m_items.at(index);
  const std::string address = item.url.toStdString();
  // The server chooses the names: only card files go into the folder, and never over one of the
  // program's own files.
  const TargetName target =
      targetName(address, item.fileName.toStdString(), m_settings.requiredExtension.toStdString());
  *fileName = target.error.empty() ? QString::fromStdString(target.name) : shownNameOf(index);
  if (!target.error.empty() || (item.fileName.isEmpty() && !m_protected.isEmpty() &&
                                isProtected(targetPathOf(index, *fileName)))) {
    return kUnsafeName;
  }
  // Already escaped where needed: sent as it stands.
  const QUrl parsed = QUrl::fromEncoded(item.url.toUtf8(), QUrl::StrictMode);
  const QString scheme = parsed.scheme().toLower();
  if (!parsed.isValid() || parsed.host().isEmpty() || !parsed.userInfo().isEmpty() ||
      (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
    // Not repeated: an address may hold a login.
    return QStringLiteral("cannot open the address: not http:// or https:// with a host");
  }
  *url = parsed.toEncoded().toStdString();
  return {};
}

void CopyTransfer::request(Item& item, bool headOnly, quint64 from) {
  HttpRequest asked;
  asked.url = item.url;
  asked.headOnly = headOnly;
  if (sendsCredentials(m_items.at(item.index).url, m_settings)) {
    asked.sendLogin = true;
    asked.user = m_settings.userId.toStdString();
    asked.password = m_settings.password.toStdString();
  }
  asked.userAgent = m_settings.agent.toStdString();
  // The bytes as the server stores them, so that the announced length is the file's.
  asked.headers.push_back("Accept-Encoding: identity");
  if (from > 0) {
    asked.headers.push_back("Range: bytes=" + std::to_string(from) + "-");
    // A server that knows the file changed answers with the whole new one.
    if (!item.validator.empty()) asked.headers.push_back("If-Range: " + item.validator);
  }
  asked.stallTimeoutMs = std::max(0, m_settings.stallTimeoutMs);
  asked.pinnedKey = m_settings.pinnedKey.toStdString();
  if (m_settings.maxBytesPerSecond > 0)
    asked.maxBytesPerSecond = std::max<qint64>(
        1, m_settings.maxBytesPerSecond / std::clamp(m_settings.connections, 1, kMaxConnections));
  item.resumeFrom = from;
  item.answered = false;
  Item* held = &item;
  HttpCallbacks callbacks;
  callbacks.onHead = [this, held](const HttpHead& head) { return onHead(*held, head); };
  callbacks.onBody = [this, held](const char* data, std::size_t size) {
    return onBody(*held, data, size);
  };
  callbacks.onEnd = [this, held](const HttpOutcome& outcome) {
    held->transfer = 0;
    if (held->probing) {
      onProbed(*held, outcome);
    } else {
      onEnd(*held, outcome);
    }
  };
  item.transfer = m_engine->start(std::move(asked), std::move(callbacks));
}

void CopyTransfer::onProbed(Item& item, const HttpOutcome& outcome) {
  if (outcome.end == HttpEnd::Complete && item.answered && item.expected >= 0)
    item.announcedLength = item.expected;
  else
    item.lengthUntold = true;
  if (settle(item, decideAlreadyThere(factsOf(item)))) return;
  // Another length, no length, or a server that does not answer HEAD (its errors included):
  // the file is asked for as always, and its own answer decides.
  fetchAfterProbe(item);
}

void CopyTransfer::fetchAfterProbe(Item& item) {
  item.probing = false;
  item.answered = false;
  item.expected = -1;
  request(item, false);
}

bool CopyTransfer::onHead(Item& item, const HttpHead& head) {
  if (m_state != State::Running) return false;
  if (item.probing) {
    // Only a yes with a length tells; the rest is decided by the file's own request.
    item.answered = head.status >= 200 && head.status < 300;
    item.expected = item.answered ? head.contentLength : -1;
    if (item.answered) keepVersion(item, head);
    return true;
  }
  const int code = head.status;
  if (resumeRefused(item, head)) {
    // Not the rest of the file begun (it changed, or the server cannot say): the whole file,
    // at once; what the temp file holds is dropped when it comes.
    item.wholeOnly = true;
    askAgain(item, 0);
    return false;
  }
  if (code >= 300) {
    failItem(item, httpReason(head));
    return false;
  }
  if (code == 206 && item.resumeFrom == 0) {
    // A part is no file, whatever its length says.
    failItem(item, QStringLiteral("a part of the file (%1) where the whole was asked for")
                       .arg(httpReason(head)));
    return false;
  }
  const qint64 announced = head.contentLength;
  if (item.accepted) {
    // A new try: the rest of the file continues it; anything else is the whole file again.
    if (!(code == 206 && item.resumeFrom > 0)) {
      const QString why = item.part.rewind();
      if (!why.isEmpty()) {
        failItem(item, why);
        return false;
      }
      item.received = 0;
      item.buffered = 0;
      item.expected = announced;
      keepVersion(item, head);
      if (item.hashJob) m_hasher->restart(item.hashJob);
    }
    item.answered = true;
    report();
    return true;
  }
  item.expected = announced;
  keepVersion(item, head);
  if (item.lengthUntold && announced >= 0) {
    // A server that would not say the length before tells it now: the file there may be this
    // one after all, and nothing of the body is wanted then.
    item.lengthUntold = false;
    item.announcedLength = announced;
    if (settle(item, decideAlreadyThere(factsOf(item)))) return false;
  }
  // Resolved once, so that the temp and the final file lie in the same folder.
  const QFileInfo target(targetPathOf(item.index, item.fileName));
  item.folder = target.absolutePath();
  const QString why = item.part.open(target.absoluteFilePath());
  if (!why.isEmpty()) {
    failItem(item, why);
    return false;
  }
  if (m_hasher) item.hashJob = m_hasher->add(item.part.tempPath());
  if (!item.buffer) item.buffer.reset(new char[kBlockSize]);
  item.accepted = true;
  item.answered = true;
  report();
  return true;
}

void CopyTransfer::keepVersion(Item& item, const HttpHead& head) {
  item.validator = validatorOf(head);
  item.firstTag = std::string(head.field("etag"));
  item.firstDate = std::string(head.field("last-modified"));
}

bool CopyTransfer::resumeRefused(const Item& item, const HttpHead& head) const {
  if (item.resumeFrom == 0) return false;
  if (head.status == 416) return true;
  if (head.status != 206) return false;
  return !continuesAt(head.field("content-range"), item.resumeFrom,
                      static_cast<quint64>(item.expected)) ||
         !sameVersion({item.firstTag, item.firstDate},
                      {head.field("etag"), head.field("last-modified")});
}

bool CopyTransfer::onBody(Item& item, const char* data, std::size_t size) {
  if (m_state != State::Running) return false;
  if (item.probing || !item.answered) return true; // a HEAD's or a refusal's body: not ours
  item.received += size;
  if (item.expected >= 0 && item.received > static_cast<quint64>(item.expected)) {
    failItem(item, QStringLiteral("more data than the announced %1 bytes").arg(item.expected));
    return false;
  }
  if (item.buffered == 0 && size >= kDirectAt) {
    // A large block goes to the file as it is, uncopied.
    const QString why = item.part.write(data, static_cast<qint64>(size));
    if (!why.isEmpty()) {
      failItem(item, why);
      return false;
    }
    wroteThrough(item);
    if (item.index == m_toldUpTo) report();
    return true;
  }
  while (size > 0) {
    const std::size_t room = kBlockSize - item.buffered;
    const std::size_t take = std::min(room, size);
    std::copy_n(data, take, item.buffer.get() + item.buffered);
    item.buffered += take;
    data += take;
    size -= take;
    if (item.buffered >= kFlushAt && !flush(item)) return false;
  }
  if (item.index == m_toldUpTo) report();
  return true;
}

void CopyTransfer::onEnd(Item& item, const HttpOutcome& outcome) {
  if (m_state != State::Running) return;
  if (!item.answered) {
    switch (outcome.end) {
    case HttpEnd::Cut:
      retryOrFail(item,
                  QStringLiteral("no connection: %1").arg(QString::fromStdString(outcome.text)));
      return;
    case HttpEnd::Stalled:
      retryOrFail(item, stallText(m_settings.stallTimeoutMs));
      return;
    default:
      failItem(item, QStringLiteral("no connection: %1").arg(QString::fromStdString(outcome.text)));
      return;
    }
  }
  const bool shortOfLength =
      item.expected >= 0 && item.received < static_cast<quint64>(item.expected);
  if (outcome.end == HttpEnd::Stalled) {
    retryOrFail(item, stallText(m_settings.stallTimeoutMs));
    return;
  }
  if (outcome.end != HttpEnd::Complete || shortOfLength) {
    retryOrFail(item, item.expected >= 0
                          ? QStringLiteral("connection cut after %1 of %2 bytes")
                                .arg(item.received)
                                .arg(item.expected)
                          : QStringLiteral("connection cut after %1 bytes").arg(item.received));
    return;
  }
  if (!flush(item)) return;
  endItem(item, QString(), true);
}

bool CopyTransfer::flush(Item& item) {
  if (item.buffered == 0) return true;
  const QString why = item.part.write(item.buffer.get(), static_cast<qint64>(item.buffered));
  item.buffered = 0;
  if (why.isEmpty()) {
    wroteThrough(item);
    return true;
  }
  failItem(item, why);
  return false;
}

void CopyTransfer::failItem(Item& item, const QString& reason) {
  release(item);
  if (item.hashJob) m_hasher->remove(item.hashJob);
  item.hashJob = 0;
  item.part.discard();
  item.buffered = 0;
  endItem(item, reason, false);
}

void CopyTransfer::retryOrFail(Item& item, const QString& reason) {
  if (item.tries >= m_settings.retryDelaysMs.size() || m_state != State::Running) {
    failItem(item, reason);
    return;
  }
  if (!flush(item)) return; // what came is kept for the resume
  const int delay = m_settings.retryDelaysMs.at(item.tries++);
  askAgain(item, delay);
  if (!m_settings.reportProgress || item.index != m_toldUpTo) return;
  // The bytes so far go out before the wait is told, so that no late report covers it.
  report(true);
  if (m_events.retrying) m_events.retrying(delay);
}

void CopyTransfer::askAgain(Item& item, int delayMs) {
  release(item);
  item.answered = false;
  Item* held = &item;
  item.retryTimer = m_engine->after(delayMs, [this, held] {
    held->retryTimer = 0;
    resend(*held);
  });
}

void CopyTransfer::resend(Item& item) {
  if (m_state != State::Running) return;
  // The rest of a file of known length, when some of it is in the temp file.
  const bool resume = item.accepted && !item.wholeOnly && item.expected > 0 && item.received > 0 &&
                      item.received < static_cast<quint64>(item.expected);
  request(item, false, resume ? item.received : 0);
}

void CopyTransfer::endItem(Item& item, const QString& reason, bool complete, bool alreadyThere) {
  release(item);
  item.ended = true;
  item.reason = reason;
  item.complete = complete;
  item.alreadyThere = alreadyThere;
  if (complete && item.hashJob) {
    // Told once the digest of the last bytes is in.
    std::weak_ptr<char> alive = m_alive;
    const int index = item.index;
    m_hasher->finish(item.hashJob, item.received,
                     [this, alive, index](std::optional<std::string> digest) {
                       m_engine->post([this, alive, index, digest = std::move(digest)] {
                         if (alive.lock()) hashed(index, digest);
                       });
                     });
  }
  // Told on the engine's next turn, outside the callback that ended it.
  if (!m_tell)
    m_tell = m_engine->after(0, [this] {
      m_tell = 0;
      tellEnds();
    });
}

void CopyTransfer::tellEnds() {
  if (m_state != State::Running) return;
  for (;;) {
    const auto found = m_running.find(m_toldUpTo);
    if (found == m_running.end() || !found->second->ended) break;
    if (found->second->hashJob) break;     // its digest is not in yet
    if (found->second->complete) report(); // the whole file, as the dialog shows it last
    std::unique_ptr<Item> item = std::move(found->second);
    m_running.erase(found);
    ++m_toldUpTo;
    QString reason = item->reason;
    QString writtenPath;
    const QString targetPath = targetPathOf(item->index, item->fileName);
    if (item->alreadyThere) {
      const std::string name =
          m_settings.skipExisting ? item->decision.name : item->fileName.toStdString();
      m_names.hold(name);
      writtenPath = QFileInfo(item->folder + QLatin1Char('/') + QString::fromStdString(name))
                        .absoluteFilePath();
      if (item->hashDone) {
        if (item->sha256)
          record(*item, name);
        else
          tellNotice(QStringLiteral("cannot read %1 to record it").arg(writtenPath));
      }
    } else if (item->complete && item->hashDone && !item->sha256) {
      item->part.discard();
      reason = QStringLiteral("cannot read back what was written");
    } else if (item->complete) {
      // A later file of this copy never replaces an earlier one. A file from before the copy
      // is replaced only where the copy does not look at what is there already.
      const std::string name =
          m_settings.skipExisting ? freeName(*item) : m_names.reserve(item->fileName.toStdString());
      const QString finalPath = item->folder + QLatin1Char('/') + QString::fromStdString(name);
      reason = item->part.commit(finalPath);
      if (reason.isEmpty()) {
        writtenPath = finalPath;
        if (item->sha256) record(*item, name);
      }
    }
    if (!reason.isEmpty() && m_ledger && !m_items.at(item->index).entry.empty() &&
        !m_ledger->recordFailure(m_settings.ledgerServer.toStdString(),
                                 m_items.at(item->index).entry, reason.toStdString(), unixNow()))
      tellNotice(QStringLiteral("the download ledger cannot be written: %1")
                     .arg(QString::fromStdString(m_ledger->lastError())));
    if (m_events.itemDone)
      m_events.itemDone(item->index, item->fileName, reason, writtenPath, item->alreadyThere,
                        item->received);
  }
  startMore();
}

std::string CopyTransfer::freeName(const Item& item) {
  const std::string& wanted =
      item.decision.name.empty() ? item.fileName.toStdString() : item.decision.name;
  const CopyItem& listed = m_items.at(item.index);
  const auto isFree = [&](const std::string& name) {
    return factsOfFile(item.folder + QLatin1Char('/') + QString::fromStdString(name)).kind ==
               FileKind::None &&
           !(m_ledger && ownedByOther(name, listed));
  };
  // The entry's own name, where it is to be fetched again, unless something took it meanwhile.
  if (item.decision.action == AlreadyThereAction::Refetch && !m_names.taken(wanted) &&
      isFree(wanted))
    return m_names.reserve(wanted);
  for (;;) {
    std::string name = m_names.reserve(wanted);
    if (isFree(name)) return name;
  }
}

void CopyTransfer::record(const Item& item, const std::string& localName) {
  const CopyItem& listed = m_items.at(item.index);
  if (!m_ledger || listed.entry.empty() || !item.sha256) return;
  FileRow row;
  row.server = m_settings.ledgerServer.toStdString();
  row.entry = listed.entry;
  row.localName = localName;
  row.length = item.received;
  row.validator = item.validator;
  row.sha256 = *item.sha256;
  row.fetchedAt = unixNow();
  if (!m_ledger->record(row))
    tellNotice(QStringLiteral("the download ledger cannot be written: %1")
                   .arg(QString::fromStdString(m_ledger->lastError())));
}

void CopyTransfer::tellNotice(const QString& text) {
  if (m_events.notice) m_events.notice(text);
}

void CopyTransfer::release(Item& item) {
  if (item.transfer) m_engine->cancel(item.transfer);
  item.transfer = 0;
  if (item.retryTimer) m_engine->cancelTimer(item.retryTimer);
  item.retryTimer = 0;
}

void CopyTransfer::report(bool force) {
  if (!m_settings.reportProgress || m_state != State::Running) return;
  if (!force && m_sinceReport.isValid() && m_sinceReport.elapsed() < kReportMs) return;
  const auto found = m_running.find(m_toldUpTo);
  if (found == m_running.end()) return;
  const Item& item = *found->second;
  m_sinceReport.start();
  const double seconds = static_cast<double>(item.clock.elapsed()) / 1000.0;
  if (m_events.progress)
    m_events.progress(item.index + 1, item.shownName, item.received,
                      item.accepted ? item.expected : -1, seconds);
}

void CopyTransfer::onTick() {
  m_tick = 0;
  if (m_state != State::Running) return;
  // The elapsed time goes on while no data comes; during the wait before a new try, the wait is
  // what the dialog says.
  const auto head = m_running.find(m_toldUpTo);
  if (head != m_running.end() && head->second->transfer) report();
  m_tick = m_engine->after(int(kReportMs), [this] { onTick(); });
}

QString CopyTransfer::targetPathOf(int index, const QString& fileName) const {
  const CopyItem& item = m_items.at(index);
  return QString::fromStdString(targetPath(item.folder.toStdString(), fileName.toStdString()));
}

bool CopyTransfer::isProtected(const QString& targetPath) const {
  const QFileInfo target(targetPath);
  const QString folder = resolvedFolder(target.absolutePath());
  const QString name = target.fileName();
  // The name in any letter case: the folder may lie on a file system that ignores case.
  return std::any_of(m_protected.begin(), m_protected.end(), [&](const auto& file) {
    return file.first == folder && file.second.compare(name, Qt::CaseInsensitive) == 0;
  });
}

} // namespace sdcb
