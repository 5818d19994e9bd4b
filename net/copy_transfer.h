#pragma once
// The network and file side of one copy, run on the engine's thread: it fetches the items on up
// to `connections` connections at once, streams each into a temp file, puts each complete file in
// place in list order, and reports each item's end (in list order) and, at most 30 times a
// second, the progress of the first item not yet ended. It knows nothing of the dialog or of the
// window; the copy on the starting thread (CopyRun) speaks for it there.
#include "core/transfer/already_there.h"
#include "core/transfer/target_name.h"
#include "net/file_hasher.h"
#include "net/http_engine.h"
#include "net/part_file.h"
#include "net/stall_timeout.h"

#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sdcb {

class Ledger;

struct CopyItem {
  QString url; // percent-encoded where the path holds bytes that must be; asked for as it is
  QString folder;
  // Empty: the name the last segment of the address stands for. A name given here is the
  // caller's choice and may be one of the protected paths.
  QString fileName;
  // The card entry as listed, byte for byte: what the folder's ledger knows the file by.
  std::string entry = {};
};

// What a copy takes over from the downloader when it starts.
struct CopySettings {
  QString userId;
  QString password;
  QString agent = QStringLiteral("WebCopy");
  // Progress reports (at most 30 a second) for a dialog; an item's end is always reported.
  bool reportProgress = true;
  int stallTimeoutMs = kDefaultStallTimeoutMs;
  // Not empty: a name from an address must end in it (any letter case).
  QString requiredExtension;
  // Files a name from an address may never replace, however the download folder is written.
  QStringList protectedPaths;
  // What is already in the folder is not fetched again, and no file there is ever replaced:
  // see decideAlreadyThere. Off: a complete file replaces one of its name from before the copy.
  bool skipExisting = false;
  // Not empty (with skipExisting): the server as "scheme://host:port"; the download folder's
  // ledger decides what is there, and records every file fetched with its SHA-256.
  QString ledgerServer;
  // Target names that more than one entry of the listing has (in lower case): no file of such a
  // name that the ledger does not know is taken for one of them.
  QStringList sharedNames;
  // The waits before each new try of a transfer that was cut or stalled; empty: no new try.
  QList<int> retryDelaysMs{1000, 4000};
  // Items fetched at once, each on its own connection (1..4). Small boxes struggle with more.
  int connections = 1;
  // Bytes per second for the whole copy; 0: no cap.
  qint64 maxBytesPerSecond = 0;
  // "sha256//...": an https server is accepted with a certificate of this key and no other.
  QString pinnedKey;
};

class CopyTransfer {
public:
  // Where the transfer's reports go; each is called on the engine's thread.
  struct Events {
    // What the dialog shows: item number (1-based), the name from the address, bytes so far,
    // the announced length (-1: none, or the server has not said yes yet), seconds since the
    // item's request.
    std::function<void(int number, const QString& name, quint64 received, qint64 expected,
                       double seconds)>
        progress;
    // An item has ended; reason is empty when writtenPath holds the complete file. alreadyThere:
    // the file was in the folder already and nothing was fetched. bytes: what came of the item.
    std::function<void(int idx, const QString& fileName, const QString& reason,
                       const QString& writtenPath, bool alreadyThere, quint64 bytes)>
        itemDone;
    // The item shown broke off (cut or stalled) and is asked for again in delayMs.
    std::function<void(int delayMs)> retrying;
    // Every item has ended.
    std::function<void()> finished;
    // One line for the user that is no item's end (the folder's ledger was unusable and is
    // started anew, or cannot be written).
    std::function<void(const QString& text)> notice;
  };

  // Made on any thread; started, stopped and destroyed on the engine's thread.
  CopyTransfer(HttpEngine* engine, QList<CopyItem> items, CopySettings settings, Events events);
  // Ends whatever runs and removes the temp files, silently.
  ~CopyTransfer();
  CopyTransfer(const CopyTransfer&) = delete;
  CopyTransfer& operator=(const CopyTransfer&) = delete;

  void start();
  // Ends whatever runs and removes the temp files; no report follows.
  void stop();

private:
  struct Item;
  enum class State { Waiting, Running, Stopped, Finished };

  void startMore();
  void begin(Item& item);
  // Empty when the item may be fetched; then fileName and url are set.
  QString checkItem(int index, QString* fileName, std::string* url) const;
  AlreadyThereFacts factsOf(const Item& item) const;
  // Takes the decision; true when it ends the item (already there).
  bool settle(Item& item, const AlreadyThereDecision& decision);
  void adopt(Item& item);
  void hashed(int index, std::optional<std::string> digest);
  void wroteThrough(Item& item);
  // A name for a complete file that replaces nothing: not in the folder, not the ledger's for
  // another entry, not given to another file of this copy.
  std::string freeName(const Item& item);
  bool ownedByOther(const std::string& localName, const CopyItem& item) const;
  void record(const Item& item, const std::string& localName);
  void tellNotice(const QString& text);
  void request(Item& item, bool headOnly, quint64 from = 0);
  bool onHead(Item& item, const HttpHead& head);
  bool onBody(Item& item, const char* data, std::size_t size);
  void onEnd(Item& item, const HttpOutcome& outcome);
  void onProbed(Item& item, const HttpOutcome& outcome);
  void fetchAfterProbe(Item& item);
  bool resumeRefused(const Item& item, const HttpHead& head) const;
  void keepVersion(Item& item, const HttpHead& head);
  bool flush(Item& item);
  void failItem(Item& item, const QString& reason);
  void retryOrFail(Item& item, const QString& reason);
  void askAgain(Item& item, int delayMs);
  void resend(Item& item);
  // The item is done with the network; its end is told when every item before it is told.
  void endItem(Item& item, const QString& reason, bool complete, bool alreadyThere = false);
  void tellEnds();
  void release(Item& item);
  void report(bool force = false);
  void onTick();
  QString targetPathOf(int index, const QString& fileName) const;
  bool isProtected(const QString& targetPath) const;
  QString shownNameOf(int index) const;

  HttpEngine* m_engine;
  const QList<CopyItem> m_items;
  const CopySettings m_settings;
  const Events m_events;
  State m_state = State::Waiting;
  // The protected paths as resolved folder and file name.
  QList<QPair<QString, QString>> m_protected;
  QSet<QString> m_sharedNames; // lower case

  NameReservations m_names;
  // Items begun and not yet told, by index.
  std::map<int, std::unique_ptr<Item>> m_running;
  int m_nextIndex = 0; // the next item to begin
  int m_toldUpTo = 0;  // items before this one are told
  // The folder's ledger, when the copy keeps one (opened when the copy starts).
  std::unique_ptr<Ledger> m_ledger;
  QString m_ledgerFolder;
  std::unique_ptr<FileHasher> m_hasher;
  // Lets a digest handed back after the copy has gone find nothing.
  std::shared_ptr<char> m_alive = std::make_shared<char>();
  HttpEngine::Id m_tick = 0;
  HttpEngine::Id m_tell = 0;
  QElapsedTimer m_sinceReport;
};

} // namespace sdcb
