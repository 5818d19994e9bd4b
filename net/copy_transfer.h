#pragma once
// The network and file side of one copy, run on the downloader's worker thread: it fetches the
// items one after another, streams each into a temp file that is put in place when complete,
// and reports each item's end and, at most 30 times a second, the progress. It knows nothing of
// the dialog or of the window; the copy on the starting thread (CopyRun) speaks for it there.
#include "core/transfer/target_name.h"
#include "net/part_file.h"
#include "net/stall_timeout.h"

#include <QElapsedTimer>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <memory>
#include <vector>

class QAuthenticator;
class QFileInfo;
class QNetworkAccessManager;

namespace sdcb {

struct CopyItem {
  QString url; // percent-encoded where the path holds bytes that must be; asked for as it is
  QString folder;
  // Empty: the name the last segment of the address stands for. A name given here is the
  // caller's choice and may be one of the protected paths.
  QString fileName;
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
  // A file already in the folder under its name, with the length the server announces, is not
  // fetched again.
  bool skipExisting = false;
  // The waits before each new try of a transfer that was cut or stalled; empty: no new try.
  QList<int> retryDelaysMs{1000, 4000};
};

class CopyTransfer : public QObject {
  Q_OBJECT
public:
  // Made on the window thread, then moved to the worker thread, where start() and stop() run
  // and where it is destroyed. stopFlag lets the window thread end a read loop early.
  CopyTransfer(QList<CopyItem> items, CopySettings settings,
               std::shared_ptr<std::atomic<bool>> stopFlag);
  // Destroyed while running: stops its transfer and removes its temp file, silently.
  ~CopyTransfer() override;

  // Begins with the first item, fetching through network (which outlives this object).
  void start(QNetworkAccessManager* network);
  // Stops the transfer after the block in hand and removes its temp file; then says stopped().
  void stop();

signals:
  // What the dialog shows: item number (1-based), the name from the address, bytes so far, the
  // announced length (-1: none, or the server has not said yes yet), seconds since the request.
  void progress(int number, const QString& name, quint64 received, qint64 expected, double seconds);
  // An item has ended; reason is empty when writtenPath holds the complete file. alreadyThere:
  // the file was in the folder already and nothing was fetched. bytes: what came of the item.
  void itemDone(int idx, const QString& fileName, const QString& reason, const QString& writtenPath,
                bool alreadyThere, quint64 bytes);
  // The item in hand broke off (cut or stalled) and is asked for again in delayMs.
  void retrying(int delayMs);
  // Every item has ended.
  void finished();
  // After stop(): nothing is left running, no temp file is left.
  void stopped();

private:
  enum class State { Waiting, Running, Stopped, Finished };

  void startItem();
  QString shownNameOf(int index) const;
  // Empty when the item may be fetched; then fileName and url are set.
  QString checkItem(int index, QString* fileName, QUrl* url) const;
  // from > 0: the file from that byte on, if it is still the one begun.
  QNetworkReply* request(const QUrl& url, int index, quint64 from = 0);
  void connectReply();
  void askAhead();
  // A file of the item's name is in the folder already and may be the same: its length is asked
  // for first (HEAD), so that nothing of the file comes when it is.
  bool worthAProbe(int index, const QString& fileName) const;
  // SkipExisting asks for it and this copy has not written a file of that name yet.
  bool mayBeThere(const QString& fileName) const;
  void onProbed();
  void fetchAfterProbe();
  void letGo(QPointer<QNetworkReply>& reply);
  void onHeaders();
  void onReadyRead();
  void onFinished();
  void onLoginAsked(QNetworkReply* reply, QAuthenticator* authenticator);
  void onTick();
  bool flush();
  void commit();
  void failItem(const QString& reason);
  // A cut or a stall: what came is kept and the item is asked for again after the next wait, or
  // fails when no try is left.
  void retryOrFail(const QString& reason);
  void askAgain(int delayMs);
  void resend();
  // The server's answer to a resume does not continue the file begun.
  bool resumeRefused(int status) const;
  // Keeps what tells the version of the file that the current answer begins.
  void keepVersion();
  void endItem(const QString& reason, const QString& writtenPath, bool alreadyThere = false);
  // The file in the folder has the length the server announces for the item in hand.
  bool isAlreadyThere(const QFileInfo& target, qint64 announced) const;
  void endAlreadyThere(const QFileInfo& target);
  void detachReply();
  void report();
  bool stopAsked() const { return m_stopFlag->load(std::memory_order_relaxed); }
  QString targetPathOf(int index, const QString& fileName) const;
  bool isProtected(const QString& targetPath) const;

  const QList<CopyItem> m_items;
  const CopySettings m_settings;
  const std::shared_ptr<std::atomic<bool>> m_stopFlag;
  QNetworkAccessManager* m_network = nullptr;
  State m_state = State::Waiting;
  int m_index = 0;
  // The protected paths as resolved folder and file name.
  QList<QPair<QString, QString>> m_protected;
  NameReservations m_names;

  // The next item, asked for while this one ends; not yet read.
  QPointer<QNetworkReply> m_ahead;
  // The item in hand.
  QPointer<QNetworkReply> m_reply;
  QString m_shownName;      // the name from the address, as the dialog shows it
  QString m_fileName;       // the name it is written under, before reservation
  QString m_folder;         // absolute, fixed when the server has said yes
  QUrl m_url;               // what the item is asked for at
  bool m_accepted = false;  // the server said yes and the temp file is open
  bool m_answered = false;  // the headers of the request in hand are taken
  bool m_probing = false;   // the request in hand asks for the length only (HEAD)
  qint64 m_expected = -1;   // announced length of the whole file, or -1
  quint64 m_received = 0;   // of the whole file, over every try
  int m_tries = 0;          // new tries made
  quint64 m_resumeFrom = 0; // the request in hand asks for the file from here on
  bool m_wholeOnly = false; // a resume was refused: every new try asks for the whole file
  QByteArray m_validator;   // the file's ETag or Last-Modified, sent along with a resume
  QByteArray m_firstTag;    // the ETag and Last-Modified of the answer the file began with
  QByteArray m_firstDate;
  PartFile m_part;
  std::vector<char> m_buffer;
  std::size_t m_buffered = 0;
  QElapsedTimer m_itemClock; // since the item's request went out
  QElapsedTimer m_sinceData; // since the last data (or the request)
  // Progress goes out at most 30 times a second; what is left over, the tick sends.
  QElapsedTimer m_sinceReport;
  bool m_reportStale = false;
  QTimer* m_tick = nullptr;  // a child, so that it moves to the worker thread with us
  QTimer* m_retry = nullptr; // the wait before a new try
};

} // namespace sdcb
